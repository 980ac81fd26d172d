// /CHECK against real databases (embedded and over TCP) and the substitute CreditCheck service
// on loopback HTTPS, with a contract that holds, one that is broken in several places, and a
// user whose rights are partly missing.
#include "service/KontrolaSluzby.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "log/Protokol.h"
#include "service/ZamekBehu.h"
#include "tests/service/DatabazeTestu.h"
#include "tests/service/JinyUzivatel.h"
#include "tests/service/ProcesTestu.h"
#include "tools/sim/Certifikat.h"
#include "tools/sim/Simulator.h"

namespace vendrel {
namespace {

using test::tPripojeni;
using test::tTestDatabase;

// Matches a whole line: aRadek must appear between two newlines. This is why callers put a newline
// in front of the output.
bool Obsahuje(const std::string& aText, const std::string& aRadek) {
  return aText.find("\n" + aRadek + "\n") != std::string::npos;
}

// The substitute service for the whole suite, trusted through its certificate file.
class tSimulatorSady {
 public:
  // Members are built in declaration order: the certificate in the temporary directory, then the
  // simulator that uses it, then the port returned by Navaz(0), and only then the thread running
  // Bez. fVlakno must therefore stay the last member.
  tSimulatorSady()
      : fCertifikat(sim::PripravCertifikat(fAdresar.Cesta())),
        fSimulator(fCertifikat, sim::tNastaveni{}, false),
        fPort(fSimulator.Navaz(0)),
        fVlakno([this] { fSimulator.Bez(); }) {}
  // Zastav comes before join so that the serving thread can return. The thread must end before the
  // members it uses are destroyed.
  ~tSimulatorSady() {
    fSimulator.Zastav();
    fVlakno.join();
  }
  std::string Adresa(const char* aZeme) const {
    return "https://127.0.0.1:" + std::to_string(fPort) + "/" + aZeme +
           "/CreditCheckAktualizace.asmx";
  }
  std::string CaFile() const { return fCertifikat.Certifikat.string(); }
  // [CreditCheck] pointing at the simulator.
  std::string Sekce() const {
    // Lines end in CRLF like the rest of the tests' Config.ini text. CaFile points at the
    // simulator's certificate, so the check trusts it.
    return "[CreditCheck]\r\nUrlCZ=" + Adresa("cz") + "\r\nUrlSK=" + Adresa("sk") +
           "\r\nCaFile=" + CaFile() + "\r\n";
  }

 private:
  tDocasnyAdresar fAdresar;
  sim::tCestyCertifikatu fCertifikat;
  sim::tSimulator fSimulator;
  int fPort;
  std::thread fVlakno;
};

// Used by the parameterised suite, which creates it in SetUpTestSuite and deletes it in
// TearDownTestSuite. Tests outside that suite build their own tSimulatorSady.
tSimulatorSady* gSimulator = nullptr;

// The unit the checks look at (VENDREL_UNIT_DIR), with ReadWritePaths=/tmp, so that the tests'
// protocol files count as writable under the unit's protection.
class tJednotkaSTmp {
 public:
  // Writes the unit and points VENDREL_UNIT_DIR at its directory, with a trailing slash. The
  // destructor removes the variable, so later tests do not see this directory.
  tJednotkaSTmp() {
    std::ofstream(adresar_ / "VendrelCreditCheckImpService.service")
        << "[Service]\nProtectSystem=strict\nReadWritePaths=/tmp\n";
    ::setenv("VENDREL_UNIT_DIR", std::string(adresar_ / "").c_str(), 1);
  }
  ~tJednotkaSTmp() { ::unsetenv("VENDREL_UNIT_DIR"); }

 private:
  tDocasnyAdresar adresar_;
};

// Config.ini readable by its owner only, as it holds the database password.
void JenProVlastnika(const std::string& aSoubor) {
  // permissions replaces the whole mode here, leaving 0600, so the check does not report
  // Config.ini as readable by others.
  std::filesystem::permissions(
      aSoubor, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Runs once for each connection kind listed in the instantiation at the end of the file.
class KontrolaSluzby : public ::testing::TestWithParam<tPripojeni> {
 protected:
  static void SetUpTestSuite() { gSimulator = new tSimulatorSady(); }
  static void TearDownTestSuite() {
    delete gSimulator;
    gSimulator = nullptr;
  }

  // Runs the check on a Config.ini of aText; the printed text, a newline in front.
  std::string Kontrola(const std::string& aText, int aOcekavanyStav) {
    std::ofstream(konfigurace_) << aText;
    JenProVlastnika(konfigurace_);
    std::ostringstream vystup;
    EXPECT_EQ(ZkontrolujSluzbu(konfigurace_, vystup), aOcekavanyStav) << vystup.str();
    return "\n" + vystup.str();
  }

  // Declared first, so VENDREL_UNIT_DIR is set before any check and removed only after the other
  // members are destroyed.
  tJednotkaSTmp jednotka_;
  tDocasnyAdresar adresar_;
  const std::string konfigurace_ = adresar_ / "Config.ini";
};

TEST_P(KontrolaSluzby, EveryCheckPassesOnTheSampleSchema) {
  tTestDatabase db(GetParam());
  // An empty password would be found in any output. So when the database gives none, a constant
  // nonempty one is put into the configuration for the search below.
  const std::string heslo = db.Password().empty() ? "tajne-heslo" : db.Password();
  // The running service's protocol writer holds the file: the check must say so, not fail.
  const std::string log = adresar_ / "protokol.log";
  // This writer keeps the protocol file open for the rest of the test, as the running service's
  // writer would.
  tProtokol sluzba;
  sluzba.NastavSouborProZapis(log);
  ASSERT_EQ(sluzba.JmenoSouboru(), log);

  // Time is written as 6:00, and the listing is expected to show it as 06:00.
  const std::string v = Kontrola(MainProDatabazi(db, db.User(), heslo) + "Log=" + log +
                                     "\r\n[Import]\r\nTime=6:00 18:00\r\n" + gSimulator->Sekce(),
                                 0);
  const std::string vystupy =
      "(vstup aZeme; výstupy SmazanoVse, CelkovyPocet, SmazanoStare, PonechanoStejne, "
      "PridanoNove)";
  for (const std::string& radek : std::vector<std::string>{
           "  Password: ********",
           "  Time: 06:00 18:00",
           "OK     Konfigurace " + konfigurace_,
           "OK     Protokol " + log + ": zapisovatelný, právě jej drží jiný proces (běžící služba)",
           "OK     Připojení k databázi " + db.ConnectionString() + " jako " + db.User(),
           "OK     Tabulka Zeme (Kod, IsoZkratka)",
           "OK     Tabulka CreditCheckInfo (Zeme, StazeniDat, StazeniZaniklych)",
           "OK     Tabulka CreditCheckDataTmp (Zeme, Kod, IdZaznamu, Ico, Semafor)",
           "OK     Tabulka CreditCheckZanikTmp (Zeme, Kod, Ico)",
           "OK     Procedura CREDITCHECKDATAIMPORT " + vystupy,
           "OK     Procedura CREDITCHECKZANIKIMPORT " + vystupy,
           "OK     Země CZ v tabulce Zeme: Kod 203",
           "OK     Země SK v tabulce Zeme: Kod 703",
           "OK     Služba CreditCheck CZ " + gSimulator->Adresa("cz") +
               ": spojení navázáno, odpověď HTTP 405",
           "OK     Služba CreditCheck SK " + gSimulator->Adresa("sk") +
               ": spojení navázáno, odpověď HTTP 405",
           "Výsledek: vše v pořádku",
       }) {
    EXPECT_TRUE(Obsahuje(v, radek)) << radek << "\n---" << v;
  }
  EXPECT_EQ(v.find("CHYBA"), std::string::npos) << v;
  // The password must not appear anywhere in the printed text.
  EXPECT_EQ(v.find(heslo), std::string::npos) << "password shown";
  // The protocol file the check found writable stays empty.
  EXPECT_EQ(PrectiSoubor(log), "");  // the check writes nothing
}

TEST_P(KontrolaSluzby, EachBrokenPartOfTheContractHasItsOwnLine) {
  tTestDatabase db(GetParam());
  // A single script breaks the contract in six objects. One column is dropped and another is
  // recreated as DATE. One procedure and one table are dropped, and the data procedure is
  // redefined with an extra input and too few outputs. CZ gets Kod 0 and the SK row is deleted.
  // Each broken object gives one line, which makes the count 6.
  db.Spust(R"(
    ALTER TABLE CreditCheckInfo DROP StazeniZaniklych;
    ALTER TABLE CreditCheckInfo DROP StazeniDat;
    ALTER TABLE CreditCheckInfo ADD StazeniDat DATE;
    DROP PROCEDURE CreditCheckZanikImport;
    DROP TABLE CreditCheckZanikTmp;
    SET TERM ^ ;
    CREATE OR ALTER PROCEDURE CreditCheckDataImport (aZeme INTEGER, aNavic INTEGER)
    RETURNS (SmazanoVse CHAR(1), CelkovyPocet INTEGER) AS BEGIN END^
    SET TERM ; ^
    UPDATE Zeme SET Kod = 0 WHERE IsoZkratka = 'CZ';
    DELETE FROM Zeme WHERE IsoZkratka = 'SK';
  )");
  // MainProDatabazi called with only the database uses that database's own user and password.
  const std::string v = Kontrola(MainProDatabazi(db) + gSimulator->Sekce(), 1);
  const std::string vystupy =
      "(vstup aZeme; výstupy SmazanoVse, CelkovyPocet, SmazanoStare, PonechanoStejne, "
      "PridanoNove): ";
  for (const std::string& radek : std::vector<std::string>{
           "CHYBA  Tabulka CreditCheckInfo (Zeme, StazeniDat, StazeniZaniklych): chybí sloupce "
           "StazeniZaniklych; nejsou typu TIMESTAMP: StazeniDat",
           "CHYBA  Tabulka CreditCheckZanikTmp (Zeme, Kod, Ico): tabulka neexistuje",
           "CHYBA  Procedura CREDITCHECKDATAIMPORT " + vystupy +
               "vstupní parametr musí být jediný, aZeme; procedura má: AZEME, ANAVIC; chybí "
               "výstupní parametry SmazanoStare, PonechanoStejne, PridanoNove",
           "CHYBA  Procedura CREDITCHECKZANIKIMPORT " + vystupy + "procedura neexistuje",
           "CHYBA  Země CZ v tabulce Zeme: Kod 0 není v rozsahu 1 až 32767 (import země se "
           "přeskočí)",
           "CHYBA  Země SK v tabulce Zeme: chybí řádek s IsoZkratka SK (import země se "
           "přeskočí)",
           "OK     Tabulka Zeme (Kod, IsoZkratka)",
           "Výsledek: počet chyb 6",
       }) {
    EXPECT_TRUE(Obsahuje(v, radek)) << radek << "\n---" << v;
  }
}

// A user of its own on the server, dropped again however the test ends.
class tUzivatel {
 public:
  // Creates the user on construction. fDb is a reference, so the database object must outlive this
  // one; in the test the database is declared first.
  tUzivatel(const tTestDatabase& aDb, std::string aJmeno, const std::string& aHeslo)
      : fDb(aDb), fJmeno(std::move(aJmeno)) {
    fDb.Spust("CREATE USER " + fJmeno + " PASSWORD '" + aHeslo + "';");
  }
  // A destructor that throws would end the program, so a failed DROP USER is reported as a test
  // failure instead.
  ~tUzivatel() {
    try {
      fDb.Spust("DROP USER " + fJmeno + ";");
    } catch (const std::exception& e) {
      ADD_FAILURE() << "cannot drop user " << fJmeno << ": " << e.what();
    }
  }
  const std::string& Jmeno() const { return fJmeno; }

 private:
  const tTestDatabase& fDb;
  std::string fJmeno;
};

TEST(KontrolaSluzbyPrava, GrantsToTheUserItsRoleAndPublicCountColumnGrantsMustCoverTheUpdate) {
  tTestDatabase db(tPripojeni::Tcp);
  // The process ID in the user name keeps the names distinct between processes that share the
  // server.
  tUzivatel uzivatel(db, "VENDREL_CHK_" + std::to_string(::getpid()), "heslo1");
  const std::string& u = uzivatel.Jmeno();
  // Rights come from three sources: direct grants to the user, a grant to the role, and one grant
  // to PUBLIC. UPDATE is granted on two columns only, and CreditCheckZanikTmp and the second
  // procedure get no rights at all.
  db.Spust(
      "CREATE ROLE VENDREL_IMPORT;"
      "GRANT VENDREL_IMPORT TO " +
      u +
      ";"
      "GRANT SELECT ON Zeme TO " +
      u +
      ";"
      "GRANT SELECT, INSERT ON CreditCheckInfo TO " +
      u +
      ";"
      "GRANT UPDATE (StazeniDat, StazeniZaniklych) ON CreditCheckInfo TO " +
      u +
      ";"
      "GRANT INSERT ON CreditCheckDataTmp TO PUBLIC;"
      "GRANT EXECUTE ON PROCEDURE CreditCheckDataImport TO VENDREL_IMPORT;");
  tDocasnyAdresar adresar;
  const std::string konfigurace = adresar / "Config.ini";
  tSimulatorSady simulator;
  // Rewrites Config.ini with the user, its password and the role before each run, so the second
  // run sees the grant added in between. The returned status is not checked here.
  const auto kontrola = [&] {
    std::ofstream(konfigurace) << MainProDatabazi(db, u, "heslo1") << "Role=VENDREL_IMPORT\r\n"
                               << simulator.Sekce();
    std::ostringstream vystup;
    ZkontrolujSluzbu(konfigurace, vystup);
    return "\n" + vystup.str();
  };
  // Common start of every refusal, naming the user and its role.
  const std::string kdo = "uživatel " + u + " (role VENDREL_IMPORT) nemá ";
  std::string v = kontrola();
  for (const std::string& radek : std::vector<std::string>{
           "OK     Práva na Zeme (SELECT)",
           "CHYBA  Práva na CreditCheckInfo (SELECT, INSERT, UPDATE): " + kdo + "UPDATE",
           "OK     Práva na CreditCheckDataTmp (INSERT)",
           "CHYBA  Práva na CreditCheckZanikTmp (INSERT): " + kdo + "INSERT",
           "OK     Práva na CREDITCHECKDATAIMPORT (EXECUTE)",
           "CHYBA  Práva na CREDITCHECKZANIKIMPORT (EXECUTE): " + kdo + "EXECUTE",
       }) {
    EXPECT_TRUE(Obsahuje(v, radek)) << radek << "\n---" << v;
  }
  // UPDATE OR INSERT assigns the matching column too.
  db.Spust("GRANT UPDATE (Zeme) ON CreditCheckInfo TO " + u + ";");
  // With the third column granted as well, the same line now passes.
  v = kontrola();
  EXPECT_TRUE(Obsahuje(v, "OK     Práva na CreditCheckInfo (SELECT, INSERT, UPDATE)")) << v;
}

TEST(KontrolaSluzbyBezDatabaze, ConfigurationConnectionAndEndpointFailuresAreReported) {
  tJednotkaSTmp jednotka;
  tDocasnyAdresar adresar;
  const std::string konfigurace = adresar / "Config.ini";
  // Runs the check on whatever Config.ini holds at that moment and returns the output with a
  // newline in front.
  const auto kontrola = [&](int aStav) {
    std::ostringstream vystup;
    EXPECT_EQ(ZkontrolujSluzbu(konfigurace, vystup), aStav) << vystup.str();
    return "\n" + vystup.str();
  };

  // No file: the worker's creation values, which cannot work.
  std::string v = kontrola(1);
  // In the full check a missing file is an error, while the configuration check alone only gives a
  // warning for it.
  EXPECT_TRUE(Obsahuje(v, "CHYBA  Konfigurace " + konfigurace +
                              ": soubor neexistuje; služba by běžela bez protokolu a bez "
                              "databáze"))
      << v;
  EXPECT_TRUE(Obsahuje(v, "OK     Protokol: vypnut (klíč Log je prázdný)")) << v;

  // A password the worker cannot unscramble stops everything else.
  std::ofstream(konfigurace) << "[Main]\r\nPassword=XYZ\r\n";
  v = kontrola(1);
  // No settings listing is printed once the password cannot be read.
  EXPECT_EQ(v.find("Nastavení"), std::string::npos) << v;
  EXPECT_NE(v.find("\nCHYBA  Konfigurace " + konfigurace + ": "), std::string::npos) << v;

  // Each unusable part fails on its own line: the protocol directory, the database, a closed
  // port and a certificate nobody trusts.
  tSimulatorSady simulator;
  // The file sets an empty Server= with a database file path and a protocol in a folder that does
  // not exist. CZ points at the closed port 1, and SK at the simulator without CaFile, so its
  // certificate is not trusted. TimeoutMs limits each connection attempt.
  std::ofstream(konfigurace) << "[Main]\r\nServer=\r\nDatabase=" << (adresar / "none.fdb")
                             << "\r\nLog=" << (adresar / "none/protokol.log")
                             << "\r\n[CreditCheck]\r\nUrlCZ=https://127.0.0.1:1/\r\nUrlSK="
                             << simulator.Adresa("sk") << "\r\nTimeoutMs=5000\r\n";
  JenProVlastnika(konfigurace);
  v = kontrola(1);
  for (const std::string& zacatek :
       {"CHYBA  Protokol " + (adresar / "none/protokol.log") + ": soubor neexistuje a v adresáři " +
            (adresar / "none") + " jej nelze vytvořit: ",
        "CHYBA  Připojení k databázi " + (adresar / "none.fdb") + " jako SYSDBA: ",
        std::string("CHYBA  Služba CreditCheck CZ https://127.0.0.1:1/: "),
        "CHYBA  Služba CreditCheck SK " + simulator.Adresa("sk") + ": ",
        std::string("Výsledek: počet chyb 4")}) {
    // Only the start of each line is compared; the reason after the colon comes from the call that
    // failed.
    EXPECT_NE(v.find("\n" + zacatek), std::string::npos) << zacatek << "\n---" << v;
  }
  // The SK failure mentions the certificate somewhere in its text.
  EXPECT_NE(v.find("certificate"), std::string::npos) << v;
}

// What the service would run with but an operator must fix: a Time entry it skips, an empty
// schedule, a password file others can read, a protocol and a metrics file that the unit's
// protection would keep the service from writing.
TEST(KontrolaSluzbyBezDatabaze, ConfigurationTheServiceWouldRunBadlyWith) {
  // jednotky is an empty unit directory, so this test adds no ReadWritePaths of its own.
  tDocasnyAdresar adresar, jednotky;
  ::setenv("VENDREL_UNIT_DIR", std::string(jednotky / "").c_str(), 1);
  const std::string konfigurace = adresar / "Config.ini";
  std::ofstream(konfigurace) << "[Main]\r\nLog=" << (adresar / "protokol.log")
                             << "\r\n[Import]\r\nTime=23.00\r\n[Monitor]\r\nMetricsFile="
                                "/var/log/vendrel-creditcheck-import/m.prom\r\n";
  // perm_options::add keeps the owner's bits and adds others_read, which makes the password file
  // readable by others.
  std::filesystem::permissions(konfigurace, std::filesystem::perms::others_read,
                               std::filesystem::perm_options::add);
  std::ostringstream vystup;
  // Status 1: in the full check these findings count as errors.
  EXPECT_EQ(ZkontrolujSluzbu(konfigurace, vystup), 1);
  ::unsetenv("VENDREL_UNIT_DIR");
  const std::string v = "\n" + vystup.str();
  for (const std::string& radek : {
           std::string("CHYBA  Rozvrh (Time): položku \"23.00\" nelze přečíst, přeskakuje se"),
           std::string("CHYBA  Rozvrh (Time): je prázdný: import se spouští při každém průchodu, "
                       "asi jednou za sekundu"),
           "CHYBA  Konfigurace " + konfigurace +
               ": mohou číst ostatní uživatelé, a obsahuje heslo databáze (chmod o-r)",
           "CHYBA  Protokol " + (adresar / "protokol.log") +
               ": pod ProtectSystem=strict do něj služba nezapíše: leží mimo "
               "/var/log/vendrel-creditcheck-import a ReadWritePaths= jednotky",
       }) {
    EXPECT_TRUE(Obsahuje(v, radek)) << radek << "\n---" << v;
  }
  // The metrics file lies under the default log directory, so no line is printed for it.
  EXPECT_EQ(v.find("CHYBA  Soubor metrik"), std::string::npos) << v;
}

// What a local user can do to the protocol path, and a FIFO as Config.ini: each is reported at
// once (a FIFO used to block the check for ever).
TEST(KontrolaSluzbyBezDatabaze, HostileProtocolPathsAndAFifoConfigurationAreReported) {
  tDocasnyAdresar adresar;
  ::chmod(adresar.Cesta().c_str(), 0755);
  const std::string konfigurace = adresar / "Config.ini", log = adresar / "protokol.log";
  const std::string cizi = adresar / "cizi.log";
  // A file owned by nobody: the target of the symlink case and the source of the copied file.
  std::ofstream{cizi};
  (void)!::chown(cizi.c_str(), kNobody, kNobody);
  // Kept outside the cases, so the lock holder stays alive while the check runs. It is reset at
  // the end of each pass, which kills the holder.
  std::unique_ptr<tDrzitelCizihoZamku> drzitel;
  const struct {
    const char* Pripad;
    std::function<void()> Priprav;
    std::string Duvod;
  } pripady[] = {
      {"fifo", [&] { ::mkfifo(log.c_str(), 0666); },
       "není obyčejný soubor (roura, zařízení nebo adresář); služba do něj nezapíše"},
      {"symlink", [&] { (void)!::symlink(cizi.c_str(), log.c_str()); },
       "je symbolický odkaz na soubor uživatele nobody; služba do něj nezapíše"},
      {"another user's file",
       [&] {
         std::filesystem::copy_file(cizi, log);
         (void)!::chown(log.c_str(), kNobody, kNobody);
       },
       "patří uživateli nobody, který jej může měnit a zablokovat"},
      {"locked by another user",
       [&] {
         std::ofstream{log};
         ::chmod(log.c_str(), 0644);
         drzitel = std::make_unique<tDrzitelCizihoZamku>(log);
         // ASSERT_TRUE inside a lambda only leaves the lambda. The check still runs after the
         // assertion fails.
         ASSERT_TRUE(drzitel->Drzi());
       },
       "zámek drží proces jiného uživatele (PID "},
  };
  for (const auto& p : pripady) {
    // Every case starts with no protocol file, whatever the previous case left behind.
    std::filesystem::remove(log);
    p.Priprav();
    // CZ uses plain http and SK uses https, both on port 1, so only CZ is expected to get the
    // https warning.
    std::ofstream(konfigurace) << "[Main]\r\nLog=" << log
                               << "\r\n[CreditCheck]\r\nUrlCZ=http://127.0.0.1:1/\r\n"
                                  "UrlSK=https://127.0.0.1:1/\r\nTimeoutMs=2000\r\n";
    std::ostringstream vystup;
    EXPECT_EQ(ZkontrolujSluzbu(konfigurace, vystup), 1);
    const std::string v = vystup.str();
    EXPECT_NE(v.find("\nCHYBA  Protokol " + log + ": " + p.Duvod), std::string::npos)
        << p.Pripad << "\n---" << v;
    EXPECT_NE(v.find("\nVAROVÁNÍ Služba CreditCheck CZ http://127.0.0.1:1/: adresa není https"),
              std::string::npos)
        << v;
    EXPECT_EQ(v.find("VAROVÁNÍ Služba CreditCheck SK"), std::string::npos) << v;
    drzitel.reset();
  }

  std::filesystem::remove(konfigurace);
  // A FIFO as Config.ini: the check must not wait for a writer, and it returns 1 with a
  // configuration error.
  ASSERT_EQ(::mkfifo(konfigurace.c_str(), 0644), 0);
  std::ostringstream vystup;
  EXPECT_EQ(ZkontrolujSluzbu(konfigurace, vystup), 1);
  EXPECT_NE(vystup.str().find("CHYBA  Konfigurace " + konfigurace + ": "), std::string::npos)
      << vystup.str();
}

// A run in progress keeps the check away from the database (an embedded database would make the
// run fail); the check says who runs and leaves the database out.
TEST(KontrolaSluzbyBezDatabaze, ARunInProgressLeavesTheDatabaseUnchecked) {
  tDocasnyAdresar adresar;
  const std::string konfigurace = adresar / "Config.ini";
  std::ofstream(konfigurace) << "[Main]\r\nServer=\r\nDatabase=" << (adresar / "none.fdb")
                             << "\r\n[CreditCheck]\r\nUrlCZ=https://127.0.0.1:1/\r\n"
                                "UrlSK=https://127.0.0.1:1/\r\nTimeoutMs=2000\r\n";
  // This process takes the run lock itself, so the check finds a run in progress held by its own
  // PID.
  tZamekBehu beh(konfigurace);
  ASSERT_TRUE(beh.ZkusZamknout());
  std::ostringstream vystup;
  EXPECT_EQ(ZkontrolujSluzbu(konfigurace, vystup), 1);
  const std::string v = vystup.str();
  const std::string pid = "PID " + std::to_string(::getpid());
  EXPECT_NE(v.find("\nSlužba právě provádí import (zámek běhu drží " + pid), std::string::npos)
      << v;
  EXPECT_NE(v.find("\nCHYBA  Zámek běhu " + beh.Soubor() + ": Import stále běží"),
            std::string::npos)
      << v;
  EXPECT_NE(v.find("Kontrola databáze se vynechává."), std::string::npos) << v;
  // While the lock is held, no database connection line is printed at all.
  EXPECT_EQ(v.find("Připojení k databázi"), std::string::npos) << v;
}

// The prefix is empty, and JmenoPripojeni names each instance after its connection kind.
INSTANTIATE_TEST_SUITE_P(, KontrolaSluzby, ::testing::Values(tPripojeni::Embedded, tPripojeni::Tcp),
                         JmenoPripojeni);

}  // namespace
}  // namespace vendrel
