/*
 * Gives each test its own Firebird database. The constructor makes a temporary directory and takes
 * the server prefix, user and password for the connection kind. It then creates the database with
 * a raw CREATE DATABASE and loads the sample schema unless told not to. A failure after the
 * directory exists runs Zrus before rethrowing. Spust feeds scripts through the access layer, and
 * Zrus attaches raw, drops the database and removes the directory.
 */
#include "tests/support/TestDatabase.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "common/Chyba.h"
#include "common/Format.h"
#include "db/FbKlient.h"
#include "db/IBError.h"
#include "db/IBSQL.h"
#include "db/IBSupp.h"
#include "tests/support/SqlSkript.h"

namespace vendrel::test {
namespace {

// Returns the variable's value, or aVychozi when it is unset or empty.
std::string Prostredi(const char* aNazev, const std::string& aVychozi) {
  const char* v = std::getenv(aNazev);
  return (v != nullptr && *v != '\0') ? std::string(v) : aVychozi;
}

// ISC_PASSWORD from the file the Debian package writes; empty when it cannot be read.
std::string HesloZBalicku() {
  std::ifstream f("/etc/firebird/3.0/SYSDBA.password");
  std::string radek;
  while (std::getline(f, radek)) {
    if (radek.rfind("ISC_PASSWORD=", 0) != 0) continue;
    // 13 is the length of "ISC_PASSWORD=".
    std::string heslo = radek.substr(13);
    // Strips one pair of matching quotes, so "x" or 'x' becomes x.
    if (heslo.size() >= 2 && (heslo.front() == '"' || heslo.front() == '\'') &&
        heslo.back() == heslo.front()) {
      heslo = heslo.substr(1, heslo.size() - 2);
    }
    return heslo;
  }
  return std::string();
}

// Builds an SQL string literal with each single quote doubled: a'b becomes 'a''b'.
std::string Literal(std::string_view aText) {
  std::string v = "'";
  for (char c : aText) {
    v += c;
    if (c == '\'') v += '\'';
  }
  return v + "'";
}

// A raw attachment for CREATE DATABASE and DROP DATABASE, which the layer does not offer.
class tSurovePripojeni {
 public:
  tSurovePripojeni() = default;
  // Detaches only when an attach or create filled the handle; the status is not examined.
  ~tSurovePripojeni() {
    if (fHandle != 0) {
      ISC_STATUS_ARRAY status = {};
      FbKlient().isc_detach_database(status, &fHandle);
    }
  }
  tSurovePripojeni(const tSurovePripojeni&) = delete;
  tSurovePripojeni& operator=(const tSurovePripojeni&) = delete;
  isc_db_handle* Handle() { return &fHandle; }

 private:
  isc_db_handle fHandle = 0;
};

}  // namespace

const char* NazevPripojeni(tPripojeni aPripojeni) {
  return aPripojeni == tPripojeni::Embedded ? "Embedded" : "Tcp";
}

std::string SchemaErp() {
  std::ifstream f(VENDREL_ERP_SCHEMA);
  if (!f) throw tChyba(Format("Cannot read the sample schema %s", {VENDREL_ERP_SCHEMA}));
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

tTestDatabase::tTestDatabase(tPripojeni aPripojeni) : tTestDatabase(aPripojeni, tVolby{}) {}

tTestDatabase::tTestDatabase(tPripojeni aPripojeni, tVolby aVolby) : fPripojeni(aPripojeni) {
  char vzor[] = "/tmp/vendrel-db-XXXXXX";
  // mkdtemp replaces XXXXXX with a unique name and creates the directory.
  if (mkdtemp(vzor) == nullptr) throw tChyba("Cannot create a temporary directory for a database");
  fAdresar = vzor;
  fCesta = fAdresar + "/test.fdb";
  if (fPripojeni == tPripojeni::Tcp) {
    // The server runs as the user firebird and creates the file itself.
    chmod(fAdresar.c_str(), 0777);
    fServer = Prostredi("VENDREL_FB_HOST", "localhost") + ":";
    fUzivatel = Prostredi("VENDREL_FB_USER", "SYSDBA");
    // The environment variable wins; the package file is read only when it is unset or empty.
    fHeslo = Prostredi("VENDREL_FB_PASSWORD", HesloZBalicku());
    if (fHeslo.empty()) {
      // The throw leaves before the try below, and a constructor that throws never runs its
      // destructor, so the directory is removed here.
      rmdir(fAdresar.c_str());
      throw tChyba(
          "The Firebird server password is unknown: set VENDREL_FB_PASSWORD (scripts/test.sh "
          "does) or make /etc/firebird/3.0/SYSDBA.password readable");
    }
  } else {
    fUzivatel = "SYSDBA";
    fHeslo = "";
  }
  try {
    Vytvor(aVolby.Dialekt);
    if (aVolby.Schema) Spust(SchemaErp());
  } catch (...) {
    // Same reason: the destructor will not run, so Zrus must clean up here.
    Zrus();
    throw;
  }
}

tTestDatabase::~tTestDatabase() {
  Zrus();
}

void tTestDatabase::Vytvor(int aDialekt) {
  const tFbKlient& fb = NactiFbKlienta();
  // The target is server prefix plus path, so creation goes through the server for TCP; executing
  // with an unattached handle creates and attaches in one call.
  std::string sql = "CREATE DATABASE " + Literal(fServer + fCesta) + " USER " + Literal(fUzivatel);
  // The embedded password is empty, so no PASSWORD clause is written.
  if (!fHeslo.empty()) sql += " PASSWORD " + Literal(fHeslo);
  sql += " PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1250";
  ISC_STATUS_ARRAY status = {};
  tSurovePripojeni db;
  isc_tr_handle tr = 0;
  fb.isc_dsql_execute_immediate(status, db.Handle(), &tr, 0, sql.c_str(),
                                static_cast<unsigned short>(aDialekt), nullptr);
  if (JeChyba(status)) {
    const std::string zprava = ZpravaZeStatusu(status);
    if (fPripojeni == tPripojeni::Tcp) {
      throw tChyba(
          Format("Cannot create a test database on the Firebird server %s (is it running? "
                 "scripts/firebird-server.sh start): %s",
                 {fServer + "3050", zprava}));
    }
    throw tChyba("Cannot create an embedded test database: " + zprava);
  }
}

void tTestDatabase::Pripoj(TIBDatabase& aDatabase, const std::string& aRole) const {
  IbConnect(&aDatabase, fServer, fCesta, fUzivatel, fHeslo, aRole);
}

void tTestDatabase::Spust(std::string_view aSkript) const {
  TIBDatabase db;
  Pripoj(db);
  for (const std::string& prikaz : RozdelSkript(aSkript)) {
    // Each statement gets its own transaction, committed at once, so DDL is in place before the
    // next statement uses it.
    TIBTransaction tr;
    tr.SetDefaultDatabase(&db);
    tr.Params() = {"read_committed", "rec_version", "nowait"};
    tr.StartTransaction();
    TIBSQL sql;
    sql.SetTransaction(&tr);
    sql.SetParamCheck(false);
    sql.SetSQL(prikaz);
    sql.ExecQuery();
    tr.Commit();
  }
  db.SetConnected(false);
}

void tTestDatabase::Zrus() noexcept {
  // An empty fAdresar means nothing is left to drop; clearing it at the end makes a second call
  // return here.
  if (fAdresar.empty()) return;
  std::error_code chyba;
  if (std::filesystem::exists(fCesta, chyba)) {
    // A DPB: a version byte, then for each item a tag, one length byte and the bytes; a single
    // length byte holds at most 255.
    std::string dpb(1, static_cast<char>(isc_dpb_version1));
    dpb += static_cast<char>(isc_dpb_user_name);
    dpb += static_cast<char>(fUzivatel.size());
    dpb += fUzivatel;
    dpb += static_cast<char>(isc_dpb_password);
    dpb += static_cast<char>(fHeslo.size());
    dpb += fHeslo;
    const std::string nazev = fServer + fCesta;
    ISC_STATUS_ARRAY status = {};
    tSurovePripojeni db;
    const tFbKlient& fb = FbKlient();
    fb.isc_attach_database(status, 0, nazev.c_str(), db.Handle(), static_cast<short>(dpb.size()),
                           dpb.data());
    // Drops only after a successful attach. Any error is printed rather than thrown, because Zrus
    // is noexcept.
    if (!JeChyba(status)) fb.isc_drop_database(status, db.Handle());
    if (JeChyba(status)) {
      std::cerr << "tTestDatabase: cannot drop " << nazev << ": " << ZpravaZeStatusu(status)
                << '\n';
    }
  }
  // The error_code form reports failures without throwing.
  std::filesystem::remove_all(fAdresar, chyba);
  fAdresar.clear();
}

}  // namespace vendrel::test
