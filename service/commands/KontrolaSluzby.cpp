/*
 * Implements the /CHECK report: every check writes one OK, CHYBA or VAROVÁNÍ line through
 * tVysledky, whose failure count decides the exit status. The configuration is read and printed
 * first, and a missing file is replaced by default values so that the later checks still run. The
 * protocol file, the paths writable under the unit's sandbox, the run lock, the database contract
 * and both CreditCheck endpoints follow in that order. The database is examined only while the run
 * lock is held.
 */
#include "service/KontrolaSluzby.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "common/Chyba.h"
#include "common/DrzitelZamku.h"
#include "common/Format.h"
#include "common/Kodovani.h"
#include "common/PopisovacSouboru.h"
#include "creditcheck/CreditCheckAktualizaceCZ.h"
#include "creditcheck/CreditCheckAktualizaceSK.h"
#include "creditcheck/HttpKlient.h"
#include "db/IBDatabase.h"
#include "db/IBSQL.h"
#include "db/IBSupp.h"
#include "db/IBTransaction.h"
#include "db/Kontrakt.h"
#include "service/KonfiguraceSluzby.h"
#include "service/KontrolaKonfigurace.h"
#include "service/SeznamCasu.h"
#include "service/ZamekDotazu.h"

namespace vendrel {
namespace {

// The connect limit of the endpoint check: an operator waits for the answer.
constexpr long kMaxCekaniNaSpojeniMs = 20000;

// The outputs of the import procedures, in the order /CHECK lists them.
std::vector<const char*> VystupyProcedury() {
  // kVystupSmazanoVse first, then every entry of kVystupyPoctu in its order; the same list is
  // printed and checked against each procedure's outputs.
  std::vector<const char*> v = {kontrakt::kVystupSmazanoVse};
  v.insert(v.end(), std::begin(kontrakt::kVystupyPoctu), std::end(kontrakt::kVystupyPoctu));
  return v;
}

constexpr short kTypTabulky = 0;    // RDB$OBJECT_TYPE of a table or view
constexpr short kTypProcedury = 5;  // and of a procedure
constexpr int kTypTimestamp = 35;   // RDB$FIELD_TYPE

// Maps a privilege letter to its SQL name; any other letter is returned as itself, e.g. 'D' gives
// "D".
std::string NazevPrava(char aPravo) {
  switch (aPravo) {
    case 'S':
      return "SELECT";
    case 'I':
      return "INSERT";
    case 'U':
      return "UPDATE";
    case 'X':
      return "EXECUTE";
  }
  return std::string(1, aPravo);
}

// The separator goes only between parts, e.g. {"A","B","C"} gives "A, B, C"; an empty vector gives
// an empty string.
std::string Spoj(const std::vector<std::string>& aCasti, const char* aOddelovac = ", ") {
  std::string t;
  for (const auto& c : aCasti) t += (t.empty() ? "" : aOddelovac) + c;
  return t;
}

std::string Spoj(const std::vector<const char*>& aCasti) {
  return Spoj(std::vector<std::string>(aCasti.begin(), aCasti.end()));
}

// Every field text read in this file passes through OrizniRidici before it is compared or printed.
std::string Text(const TIBXSQLVAR& aPole) {
  return std::string(OrizniRidici(aPole.AsString()));
}

// Collects the check lines and counts the failures.
class tVysledky {
 public:
  explicit tVysledky(std::ostream& aVystup) : fVystup(aVystup) {}
  void Ok(const std::string& aCo) { fVystup << "OK     " << aCo << '\n'; }
  // Only Chyba increments fChyb, so Ok and Varovani lines never change the exit status.
  void Chyba(const std::string& aCo, const std::string& aDuvod) {
    ++fChyb;
    fVystup << "CHYBA  " << aCo << ": " << aDuvod << '\n';
  }
  // Not a failure: the service works, but the administrator should mend it.
  void Varovani(const std::string& aCo, const std::string& aDuvod) {
    fVystup << "VAROVÁNÍ " << aCo << ": " << aDuvod << '\n';
  }
  // OK when aDuvody is empty, otherwise a failure with the reasons.
  void Podle(const std::string& aCo, const std::vector<std::string>& aDuvody) {
    if (aDuvody.empty()) {
      Ok(aCo);
    } else {
      Chyba(aCo, Spoj(aDuvody, "; "));
    }
  }
  int Chyb() const { return fChyb; }

 private:
  std::ostream& fVystup;
  int fChyb = 0;
};

// Runs a query with text parameters and calls aNaRadek for every row.
template <class F>
void ProRadky(TIBTransaction& aTransakce, const char* aSql,
              std::initializer_list<std::pair<const char*, std::string>> aParametry, F aNaRadek) {
  // Each pair in aParametry binds :name in aSql as text; the callback sees the current row before
  // Next moves on, and a query without rows never calls it.
  TIBSQL dotaz;
  dotaz.SetTransaction(&aTransakce);
  dotaz.SetSQL(aSql);
  for (const auto& [nazev, hodnota] : aParametry) dotaz.ParamByName(nazev).SetAsString(hodnota);
  dotaz.ExecQuery();
  while (!dotaz.Eof()) {
    aNaRadek(dotaz);
    dotaz.Next();
  }
  dotaz.Close();
}

void VypisNastaveni(const std::string& aSoubor, const tKonfiguraceSluzby& k,
                    std::ostream& aVystup) {
  // Time is parsed and re-rendered by tSeznamCasu, so the line shows the schedule as parsed rather
  // than the raw key text.
  tSeznamCasu casy;
  casy.PridejZTextu(k.Time);
  // Substitutes a description for an empty setting, e.g. an empty Role prints "(žádná)".
  const auto hodnota = [](const std::string& aText, const char* aPrazdna) {
    return aText.empty() ? std::string(aPrazdna) : aText;
  };
  const tCreditCheckNastaveni& cc = k.CreditCheck;
  // The password itself is never printed, only whether it is set.
  aVystup << "Nastavení (" << aSoubor << "):\n"
          << "  Server: " << hodnota(k.DatabaseServer, "(prázdný: vestavěný Firebird)") << '\n'
          << "  Database: " << k.DatabaseName << '\n'
          << "  LoginName: " << k.DatabaseUser << '\n'
          << "  Password: " << (k.DatabasePassword.empty() ? "(prázdné)" : "********") << '\n'
          << "  Role: " << hodnota(k.DatabaseRole, "(žádná)") << '\n'
          << "  Log: " << hodnota(k.Log, "(prázdný: bez protokolu)") << '\n'
          << "  Time: "
          << hodnota(casy.AsString(), "(prázdný rozvrh: zpracování při každém průchodu)") << '\n'
          << "  DataMinProdlevaMinut: " << k.DataMinProdlevaMinut << '\n'
          << "  ZanikMinProdlevaMinut: " << k.ZanikMinProdlevaMinut << '\n'
          << "  StagingBatch: " << k.StagingBatch << '\n'
          << "  DatabaseCallLimit: " << k.DatabaseCallLimitS << " s\n"
          << "  UrlCZ: " << hodnota(cc.UrlCZ, "(vestavěná adresa)") << '\n'
          << "  UrlSK: " << hodnota(cc.UrlSK, "(vestavěná adresa)") << '\n'
          << "  CaFile: " << hodnota(cc.CaFile, "(žádný)") << '\n'
          << "  VerifyCertificate: " << (cc.VerifyCertificate ? "1" : "0") << '\n'
          << "  TimeoutMs: " << cc.TimeoutMs << '\n';
}

// Whether the service will be able to append to its protocol file, by the rules of its writer:
// a regular file, not a symlink, that no other user holds. Opens it without writing, without
// creating it and without blocking on a FIFO; the advisory lock shows who holds it right now.
void KontrolujProtokol(tVysledky& v, const std::string& aLog) {
  // An empty Log key switches the protocol off, which counts as OK.
  if (aLog.empty()) {
    v.Ok("Protokol: vypnut (klíč Log je prázdný)");
    return;
  }
  std::string popis = Format("Protokol %s", {aLog});
  // Relative paths are only noted; the check itself resolves them against this process's working
  // directory.
  if (aLog[0] != '/') popis += " (relativní cesta; pod systemd vůči adresáři /)";
  struct stat st;
  // lstat, not stat, so a symlink is inspected itself; when the path does not exist yet these
  // checks are skipped and the open below decides.
  if (::lstat(aLog.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      struct stat cil;
      // stat follows the link only to name the target's owner in the message.
      const bool maCil = ::stat(aLog.c_str(), &cil) == 0;
      v.Chyba(popis, Format("je symbolický odkaz%s; služba do něj nezapíše",
                            {maCil ? Format(" na soubor uživatele %s", {JmenoUzivatele(cil.st_uid)})
                                   : std::string(" vedoucí nikam")}));
      return;
    }
    if (!S_ISREG(st.st_mode)) {
      v.Chyba(popis, "není obyčejný soubor (roura, zařízení nebo adresář); služba do něj nezapíše");
      return;
    }
    // Files owned by the effective user or by root pass; any other owner fails.
    if (st.st_uid != ::geteuid() && st.st_uid != 0) {
      v.Chyba(popis, Format("patří uživateli %s, který jej může měnit a zablokovat",
                            {JmenoUzivatele(st.st_uid)}));
      return;
    }
  }
  // O_NOFOLLOW and O_NONBLOCK keep the probe off links and FIFOs; without O_CREAT nothing is
  // created, and nothing is written.
  tPopisovacSouboru fd(
      ::open(aLog.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
  if (!fd.Platny()) {
    // ENOENT is the only open failure that is not an error, provided the parent directory allows
    // creating the file.
    if (errno != ENOENT) {
      v.Chyba(popis, Format("nelze otevřít pro zápis: %s", {std::strerror(errno)}));
      return;
    }
    const std::size_t lomitko = aLog.rfind('/');
    // The parent directory: "app.log" gives ".", "/app.log" gives "/", "/a/b.log" gives "/a".
    const std::string adresar =
        lomitko == std::string::npos ? "." : (lomitko == 0 ? "/" : aLog.substr(0, lomitko));
    if (::access(adresar.c_str(), W_OK | X_OK) != 0) {
      v.Chyba(popis, Format("soubor neexistuje a v adresáři %0:s jej nelze vytvořit: %1:s",
                            {adresar, std::strerror(errno)}));
      return;
    }
    v.Ok(popis + ": bude vytvořen");
    return;
  }
  // A successful non-blocking exclusive lock means no process holds the file right now.
  if (::flock(fd.fd(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) {
      v.Chyba(popis, Format("nelze zamknout: %s", {std::strerror(errno)}));
      return;
    }
    // The holder decides: an unknown holder, an unknown uid or this user's uid is taken as the
    // running service and passes.
    const std::optional<tDrzitelZamku> drzitel = DrzitelZamku(fd.fd());
    if (drzitel && drzitel->Uid && *drzitel->Uid != ::geteuid()) {
      v.Chyba(popis, Format("zámek drží proces jiného uživatele (%s); služba by psala bez "
                            "protokolu",
                            {PopisDrzitele(*drzitel)}));
      return;
    }
    v.Ok(popis + ": zapisovatelný, právě jej drží jiný proces (běžící služba)");
    return;
  }
  // Any permission bit for others only adds a note to the OK line.
  if ((st.st_mode & 007) != 0) {
    v.Ok(popis +
         ": zapisovatelný; ostatní uživatelé k němu mají přístup, služba jim jej při "
         "otevření odebere");
    return;
  }
  v.Ok(popis + ": zapisovatelný");
}

// The run lock: usable by this user, and free, or free within a short wait. A lock that stays
// held leaves the database unchecked (an embedded database must not be attached during a run).
std::unique_ptr<tZamekBehu> KontrolujZamekBehu(tVysledky& v, const std::string& aKonfiguracniSoubor,
                                               std::ostream& aVystup) {
  // The description names the lock file derived from the configuration path.
  const std::string popis = Format("Zámek běhu %s", {tZamekBehu::SouborZamku(aKonfiguracniSoubor)});
  try {
    // A thrown error means the lock could not be taken; nullptr then makes the caller skip the
    // database check.
    std::unique_ptr<tZamekBehu> zamek = ZamkniProDotaz(aKonfiguracniSoubor, aVystup);
    // An empty Soubor marks a lock that used no file, as the configuration file does not exist.
    v.Ok(popis + (zamek->Soubor().empty() ? ": nepoužit (konfigurace neexistuje)" : ""));
    return zamek;
  } catch (const std::exception& e) {
    v.Chyba(popis, std::string(e.what()) + " Kontrola databáze se vynechává.");
    return nullptr;
  }
}

// Reads every column of each contract table with its field type; no rows means the table is
// absent.
void KontrolujTabulky(tVysledky& v, TIBTransaction& t) {
  for (const kontrakt::tTabulka& tab : kontrakt::Tabulky()) {
    const std::string popis = Format("Tabulka %0:s (%1:s)", {tab.Nazev, Spoj(tab.Sloupce)});
    try {
      std::map<std::string, int> sloupce;  // upper-case name -> field type
      // Names are compared upper-cased, as unquoted identifiers are stored in the system tables.
      ProRadky(t,
               "SELECT rf.RDB$FIELD_NAME, f.RDB$FIELD_TYPE FROM RDB$RELATION_FIELDS rf "
               "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
               "WHERE rf.RDB$RELATION_NAME = :Tabulka",
               {{"Tabulka", VelkaAscii(tab.Nazev)}},
               [&](TIBSQL& q) { sloupce[Text(q.Fields(0))] = q.Fields(1).AsInteger(); });
      if (sloupce.empty()) {
        v.Chyba(popis, "tabulka neexistuje");
        continue;
      }
      std::vector<std::string> chybi, spatnyTyp;
      for (const std::string& s : tab.Sloupce) {
        if (!sloupce.contains(VelkaAscii(s))) chybi.emplace_back(s);
      }
      for (const std::string& s : tab.CasoveSloupce) {
        const auto i = sloupce.find(VelkaAscii(s));
        // A missing time column is reported only among the missing columns, not again as a wrong
        // type.
        if (i != sloupce.end() && i->second != kTypTimestamp) spatnyTyp.emplace_back(s);
      }
      std::vector<std::string> duvody;
      if (!chybi.empty()) duvody.push_back("chybí sloupce " + Spoj(chybi));
      if (!spatnyTyp.empty()) duvody.push_back("nejsou typu TIMESTAMP: " + Spoj(spatnyTyp));
      v.Podle(popis, duvody);
    } catch (const std::exception& e) {
      // An error on one table becomes its own CHYBA line, and the loop goes on with the next
      // table.
      v.Chyba(popis, e.what());
    }
  }
}

void KontrolujProcedury(tVysledky& v, TIBTransaction& t) {
  const std::vector<const char*> vystupyProcedury = VystupyProcedury();
  // One check for each kind of the contract, each naming its own procedure.
  for (const kontrakt::tDruh* druh : kontrakt::kDruhy) {
    const char* procedura = druh->Procedura;
    const std::string popis =
        Format("Procedura %0:s (vstup %1:s; výstupy %2:s)",
               {procedura, kontrakt::kVstupProcedury, Spoj(vystupyProcedury)});
    try {
      int pocet = 0;
      // Packaged procedures are excluded, so a same-named procedure inside a package does not
      // count.
      ProRadky(t,
               "SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = :Procedura "
               "AND RDB$PACKAGE_NAME IS NULL",
               {{"Procedura", procedura}}, [&](TIBSQL& q) { pocet = q.Fields(0).AsInteger(); });
      if (pocet == 0) {
        v.Chyba(popis, "procedura neexistuje");
        continue;
      }
      std::vector<std::string> vstupy;
      std::set<std::string> vystupy;
      ProRadky(t,
               "SELECT RDB$PARAMETER_NAME, RDB$PARAMETER_TYPE FROM RDB$PROCEDURE_PARAMETERS "
               "WHERE RDB$PROCEDURE_NAME = :Procedura AND RDB$PACKAGE_NAME IS NULL "
               "ORDER BY RDB$PARAMETER_NUMBER",
               {{"Procedura", procedura}}, [&](TIBSQL& q) {
                 const std::string nazev = Text(q.Fields(0));
                 // Parameter type 0 marks an input; any other value is taken as an output.
                 if (q.Fields(1).AsInteger() == 0) {
                   vstupy.push_back(nazev);
                 } else {
                   vystupy.insert(VelkaAscii(nazev));
                 }
               });
      std::vector<std::string> duvody;
      // Exactly one input named kVstupProcedury, ignoring case, is required; e.g. two inputs or
      // one with another name fail, and the message lists those found.
      if (vstupy.size() != 1 || !StejneBezVelikostiAscii(vstupy[0], kontrakt::kVstupProcedury)) {
        duvody.push_back(Format(
            "vstupní parametr musí být jediný, %0:s; procedura má: %1:s",
            {kontrakt::kVstupProcedury, vstupy.empty() ? std::string("žádný") : Spoj(vstupy)}));
      }
      std::vector<std::string> chybi;
      // Extra outputs are allowed; only the missing ones from VystupyProcedury are reported.
      for (const char* s : vystupyProcedury) {
        if (!vystupy.contains(VelkaAscii(s))) chybi.emplace_back(s);
      }
      if (!chybi.empty()) duvody.push_back("chybí výstupní parametry " + Spoj(chybi));
      v.Podle(popis, duvody);
    } catch (const std::exception& e) {
      v.Chyba(popis, e.what());
    }
  }
}

void KontrolujZeme(tVysledky& v, TIBTransaction& t) {
  for (const char* zeme : kontrakt::kZeme) {
    const std::string popis = Format("Země %s v tabulce Zeme", {zeme});
    try {
      bool isNull = false;
      // A NULL result is reported as a missing row; a code outside kMinKodZeme to kMaxKodZeme
      // fails as well.
      const std::int32_t kod = IbSelectInteger(t, Format(kontrakt::kZemeKod, {zeme}), isNull);
      if (isNull) {
        v.Chyba(popis, Format("chybí řádek s IsoZkratka %s (import země se přeskočí)", {zeme}));
      } else if (!kontrakt::KodZemeVRozsahu(kod)) {
        v.Chyba(popis, Format("Kod %0:d není v rozsahu %1:d až %2:d (import země se přeskočí)",
                              {kod, kontrakt::kMinKodZeme, kontrakt::kMaxKodZeme}));
      } else {
        v.Ok(Format("%0:s: Kod %1:d", {popis, kod}));
      }
    } catch (const std::exception& e) {
      v.Chyba(popis, e.what());
    }
  }
}

void KontrolujPrava(tVysledky& v, TIBTransaction& t) {
  std::string uzivatel, role;
  try {
    // Without the current user and role no grant can be checked, so a failure here ends the rights
    // check.
    ProRadky(t, "SELECT CURRENT_USER, CURRENT_ROLE FROM RDB$DATABASE", {}, [&](TIBSQL& q) {
      uzivatel = Text(q.Fields(0));
      role = Text(q.Fields(1));
    });
  } catch (const std::exception& e) {
    v.Chyba("Práva", e.what());
    return;
  }
  std::string vlastnikDatabaze;
  // On failure vlastnikDatabaze stays empty.
  try {
    ProRadky(t, "SELECT MON$OWNER FROM MON$DATABASE", {},
             [&](TIBSQL& q) { vlastnikDatabaze = Text(q.Fields(0)); });
  } catch (const std::exception&) {
    // Not readable for this user: the owner's implicit rights are then not counted.
  }
  const std::string kdo = Format("uživatel %0:s (role %1:s)", {uzivatel, role});
  // SYSDBA, the RDB$ADMIN role and the database owner are treated as holding every right, so no
  // object is checked one by one.
  if (uzivatel == "SYSDBA" || role == "RDB$ADMIN" || uzivatel == vlastnikDatabaze) {
    v.Ok(Format("Práva: %s má jako správce databáze všechna práva", {kdo}));
    return;
  }
  const std::vector<std::string> aktualizovaneSloupce = kontrakt::AktualizovaneSloupce();
  for (const kontrakt::tPravo& p : kontrakt::PotrebnaPrava()) {
    // RDB$OBJECT_TYPE keeps grants on procedures apart from grants on tables and views.
    const short typ = p.Procedura ? kTypProcedury : kTypTabulky;
    std::vector<std::string> nazvy;
    for (char c : p.Prava) nazvy.push_back(NazevPrava(c));
    const std::string popis = Format("Práva na %0:s (%1:s)", {p.Objekt, Spoj(nazvy)});
    try {
      const std::string objekt = VelkaAscii(p.Objekt);
      std::string vlastnik;
      // The owner lookup doubles as an existence check: no row leaves vlastnik empty.
      ProRadky(t,
               p.Procedura
                   ? "SELECT RDB$OWNER_NAME FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = "
                     ":Objekt AND RDB$PACKAGE_NAME IS NULL"
                   : "SELECT RDB$OWNER_NAME FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :Objekt",
               {{"Objekt", objekt}}, [&](TIBSQL& q) { vlastnik = Text(q.Fields(0)); });
      if (vlastnik.empty()) {
        v.Chyba(popis, "objekt neexistuje");
        continue;
      }
      // The owner of an object needs no grant on it.
      if (vlastnik == uzivatel) {
        v.Ok(Format("%0:s: %1:s je vlastníkem", {popis, kdo}));
        continue;
      }
      std::set<char> prava;
      std::set<std::string> sloupceUpdate;
      TIBSQL dotaz;
      dotaz.SetTransaction(&t);
      // Grants to the user, to the current role and to PUBLIC all count.
      dotaz.SetSQL(
          "SELECT RDB$PRIVILEGE, RDB$FIELD_NAME FROM RDB$USER_PRIVILEGES "
          "WHERE RDB$RELATION_NAME = :Objekt AND RDB$OBJECT_TYPE = :Typ "
          "AND RDB$USER IN (:Uzivatel, :Role, 'PUBLIC')");
      dotaz.ParamByName("Objekt").SetAsString(objekt);
      dotaz.ParamByName("Typ").SetAsInteger(typ);
      dotaz.ParamByName("Uzivatel").SetAsString(uzivatel);
      dotaz.ParamByName("Role").SetAsString(role);
      dotaz.ExecQuery();
      for (; !dotaz.Eof(); dotaz.Next()) {
        const std::string pravo = Text(dotaz.Fields(0));
        // Only one-letter privilege codes are used; longer values are skipped.
        if (pravo.size() != 1) continue;
        // A grant without a field name covers the whole object; a column grant is kept only for
        // UPDATE.
        if (dotaz.Fields(1).IsNull()) {
          prava.insert(pravo[0]);
        } else if (pravo[0] == 'U') {
          sloupceUpdate.insert(Text(dotaz.Fields(1)));
        }
      }
      dotaz.Close();
      // Column UPDATE grants count as full UPDATE only when they cover every column of
      // AktualizovaneSloupce, e.g. UPDATE on two of three required columns adds nothing.
      if (std::all_of(
              aktualizovaneSloupce.begin(), aktualizovaneSloupce.end(),
              [&](const std::string& s) { return sloupceUpdate.contains(VelkaAscii(s)); })) {
        prava.insert('U');
      }
      std::vector<std::string> chybi;
      for (char c : p.Prava) {
        if (!prava.contains(c)) chybi.push_back(NazevPrava(c));
      }
      if (chybi.empty()) {
        v.Ok(popis);
      } else {
        v.Chyba(popis, Format("%0:s nemá %1:s", {kdo, Spoj(chybi)}));
      }
    } catch (const std::exception& e) {
      v.Chyba(popis, e.what());
    }
  }
}

// Connects with the configured credentials and runs the contract checks; a failed connect is one
// CHYBA and skips the rest.
void KontrolujDatabazi(tVysledky& v, const tKonfiguraceSluzby& k) {
  // Server and Database are printed joined with nothing between them.
  const std::string popis = Format("Připojení k databázi %0:s jako %1:s",
                                   {k.DatabaseServer + k.DatabaseName, k.DatabaseUser});
  TIBDatabase databaze;
  try {
    IbConnect(&databaze, k.DatabaseServer, k.DatabaseName, k.DatabaseUser, k.DatabasePassword,
              k.DatabaseRole);
  } catch (const std::exception& e) {
    v.Chyba(popis, e.what());
    return;
  }
  // The connection is a check of its own, reported before the contract checks.
  v.Ok(popis);
  try {
    // Read-only: the check must not change anything, whatever the contract checks run.
    std::unique_ptr<TIBTransaction> t = IbCreateTransaction(&databaze, true, false);
    t->SetActive(true);
    KontrolujTabulky(v, *t);
    KontrolujProcedury(v, *t);
    KontrolujZeme(v, *t);
    KontrolujPrava(v, *t);
    // Commit only ends the read-only transaction; nothing was written.
    IbCommit(*t);
  } catch (const std::exception& e) {
    // A failure outside the per-item handlers, such as starting the transaction, stops the
    // database checks not yet run.
    v.Chyba("Kontrola databáze", e.what());
  }
  try {
    // A failing disconnect adds one more CHYBA line after the contract results.
    databaze.SetConnected(false);
  } catch (const std::exception& e) {
    v.Chyba("Odpojení od databáze", e.what());
  }
}

// libcurl write callback: reporting every byte as consumed discards the body, where returning less
// would abort the transfer.
std::size_t Zahod(char*, std::size_t aVelikost, std::size_t aPocet, void*) {
  return aVelikost * aPocet;
}

void KontrolujSpojeni(tVysledky& v, const char* aZeme, const std::string& aAdresa,
                      const tCreditCheckNastaveni& aNastaveni) {
  const std::string popis = Format("Služba CreditCheck %0:s %1:s", {aZeme, aAdresa});
  // Plain http is only a warning; the connection is still tried.
  if (JeNesifrovanaAdresa(aAdresa)) {
    v.Varovani(popis, "adresa není https: přihlašovací údaje půjdou sítí nešifrovaně");
  }
  try {
    tHttpKlient klient;
    // libcurl writes its detailed failure message here; the buffer must stay alive until
    // curl_easy_perform returns.
    char chyba[CURL_ERROR_SIZE] = "";
    klient.Nastav(CURLOPT_ERRORBUFFER, chyba);
    klient.Nastav(CURLOPT_URL, aAdresa.c_str());
    // Only http and https URLs are accepted by this handle.
    klient.Nastav(CURLOPT_PROTOCOLS_STR, "http,https");
    klient.Nastav(CURLOPT_PROXY, "");  // as the SOAP calls: no proxy from the environment
    klient.Nastav(CURLOPT_WRITEFUNCTION, &Zahod);
    // The limit is capped, e.g. TimeoutMs 60000 gives 20000 while 5000 stays 5000.
    klient.NastavCasoveLimity(std::min(aNastaveni.TimeoutMs, kMaxCekaniNaSpojeniMs));
    klient.NastavOvereniCertifikatu(aNastaveni);
    const CURLcode kod = curl_easy_perform(klient.Handle());
    if (kod != CURLE_OK) {
      // The detailed buffer text is preferred; an empty buffer falls back to the generic text for
      // the code.
      v.Chyba(popis, chyba[0] != '\0' ? chyba : curl_easy_strerror(kod));
      return;
    }
    long status = 0;
    if (const CURLcode k = curl_easy_getinfo(klient.Handle(), CURLINFO_RESPONSE_CODE, &status);
        k != CURLE_OK) {
      v.Chyba(popis, curl_easy_strerror(k));
      return;
    }
    // Any HTTP status passes, e.g. 404 or 500 still gives OK, since only reaching the endpoint is
    // checked.
    v.Ok(Format("%0:s: spojení navázáno, odpověď HTTP %1:d", {popis, status}));
  } catch (const std::exception& e) {
    v.Chyba(popis, e.what());
  }
}

// Where the unit and its drop-ins may lie: the unit directory of the installation (its seam
// VENDREL_UNIT_DIR), the run-time and the package directories.
std::vector<std::string> AdresareJednotek() {
  // A non-empty VENDREL_UNIT_DIR replaces the whole list; an empty value is ignored.
  const char* seam = std::getenv("VENDREL_UNIT_DIR");
  if (seam && *seam) return {seam};
  return {"/etc/systemd/system", "/run/systemd/system", "/usr/lib/systemd/system",
          "/lib/systemd/system"};
}

}  // namespace

// Returns 1 when any CHYBA line was written or the configuration cannot be read, otherwise 0.
int ZkontrolujSluzbu(const std::string& aKonfiguracniSoubor, std::ostream& aVystup) {
  tVysledky v(aVystup);
  std::optional<tKonfiguraceSluzby> k;
  try {
    // An empty optional marks a missing file, while an unreadable file throws and ends the check
    // at once.
    k = NactiKonfiguraciSluzby(aKonfiguracniSoubor);
  } catch (const std::exception& e) {
    v.Chyba(Format("Konfigurace %s", {aKonfiguracniSoubor}), e.what());
    aVystup << "Výsledek: konfiguraci nelze načíst, služba by nepracovala\n";
    return 1;
  }
  const bool existuje = k.has_value();
  // Defaults stand in so the protocol, lock and endpoint checks still run.
  if (!existuje) k.emplace();  // the values a worker runs with when there is no file
  VypisNastaveni(aKonfiguracniSoubor, *k, aVystup);
  aVystup << '\n';
  const std::string popis = Format("Konfigurace %s", {aKonfiguracniSoubor});
  if (existuje) {
    v.Ok(popis);
    // Each configuration finding counts as a failure, not a warning.
    for (const tNalezKonfigurace& n : VarovaniKonfigurace(aKonfiguracniSoubor, *k)) {
      v.Chyba(n.Co, n.Duvod);
    }
  } else {
    v.Chyba(popis, "soubor neexistuje; služba by běžela bez protokolu a bez databáze");
  }
  KontrolujProtokol(v, k->Log);
  // Protocol and metrics file must lie in a directory writable under ProtectSystem=strict; an
  // empty path is skipped.
  const std::vector<std::string> zapisovatelne = ZapisovatelneAdresare(AdresareJednotek());
  for (const auto& [co, cesta] :
       {std::pair{"Protokol", k->Log}, {"Soubor metrik", k->MetricsFile}}) {
    if (!cesta.empty() && !JeZapisovatelna(cesta, zapisovatelne)) {
      v.Chyba(Format("%0:s %1:s", {co, cesta}),
              Format("pod ProtectSystem=strict do něj služba nezapíše: leží mimo %s a "
                     "ReadWritePaths= jednotky",
                     {kAdresarProtokolu}));
    }
  }
  // The lock lives only to the end of this if, so it is held for the whole database check and
  // released before the endpoint checks.
  if (const std::unique_ptr<tZamekBehu> zamek =
          KontrolujZamekBehu(v, aKonfiguracniSoubor, aVystup)) {
    KontrolujDatabazi(v, *k);
  }
  const tCreditCheckNastaveni& cc = k->CreditCheck;
  // An empty Url falls back to the service's built-in endpoint.
  KontrolujSpojeni(
      v, "CZ",
      cc.UrlCZ.empty() ? std::string(CreditCheckAktualizaceCZ::Sluzba().Endpoint) : cc.UrlCZ, cc);
  KontrolujSpojeni(
      v, "SK",
      cc.UrlSK.empty() ? std::string(CreditCheckAktualizaceSK::Sluzba().Endpoint) : cc.UrlSK, cc);
  if (v.Chyb() == 0) {
    aVystup << "Výsledek: vše v pořádku\n";
    return 0;
  }
  aVystup << Format("Výsledek: počet chyb %d", {v.Chyb()}) << '\n';
  return 1;
}

}  // namespace vendrel
