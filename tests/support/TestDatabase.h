// tTestDatabase: a fresh Firebird database for one test, in a temporary directory of its own,
// created when the object is made and dropped (directory included) when it is destroyed.
//
// Embedded: the connection string is the file path alone and the engine runs in the test
// process; no server is needed. Tcp: the database is created and used through the server on
// VENDREL_FB_HOST (default localhost) port 3050 as VENDREL_FB_USER (default SYSDBA) with
// VENDREL_FB_PASSWORD (default: the password that the Debian package wrote to
// /etc/firebird/3.0/SYSDBA.password). A server that cannot be reached, or an unknown password,
// fails the construction with a tChyba that says so; nothing is skipped.
//
// The database has dialect 3 (or 1 on request) and the default character set WIN1250, and by
// default the sample ERP schema db/sample/erp-schema.sql.
//
// Thread-safety: none. Lifetime: every connection to the database must be detached before the
// object is destroyed (an embedded database cannot be dropped while attached).
#pragma once

#include <string>
#include <string_view>

#include "db/IBDatabase.h"

namespace vendrel::test {

enum class tPripojeni { Embedded, Tcp };

// "Embedded" or "Tcp", for naming parameterised tests.
const char* NazevPripojeni(tPripojeni aPripojeni);

class tTestDatabase {
 public:
  struct tVolby {
    int Dialekt = 3;
    bool Schema = true;  // load the sample ERP schema
  };

  explicit tTestDatabase(tPripojeni aPripojeni);
  tTestDatabase(tPripojeni aPripojeni, tVolby aVolby);
  ~tTestDatabase();
  tTestDatabase(const tTestDatabase&) = delete;
  tTestDatabase& operator=(const tTestDatabase&) = delete;

  tPripojeni Pripojeni() const { return fPripojeni; }
  // The arguments of IbConnect: server prefix ("" embedded, "localhost:" over TCP), path,
  // user, password.
  const std::string& Server() const { return fServer; }
  const std::string& Database() const { return fCesta; }
  const std::string& User() const { return fUzivatel; }
  const std::string& Password() const { return fHeslo; }
  std::string ConnectionString() const { return fServer + fCesta; }

  // Attaches aDatabase to this database with IbConnect (lc_ctype WIN1250, dialect 3 requested).
  void Pripoj(TIBDatabase& aDatabase, const std::string& aRole = "") const;

  // Runs an isql-style script (see SqlSkript.h) in a connection of its own, committing each
  // statement.
  void Spust(std::string_view aSkript) const;

 private:
  void Vytvor(int aDialekt);
  void Zrus() noexcept;

  tPripojeni fPripojeni;
  std::string fAdresar;
  std::string fServer;
  std::string fCesta;
  std::string fUzivatel;
  std::string fHeslo;
};

// The text of the sample ERP schema.
std::string SchemaErp();

}  // namespace vendrel::test
