// The import run end to end: the worker's run against a real Firebird database and the
// substitute CreditCheck service over HTTPS on loopback. Protocol lines are compared whole; the
// database is read back in connections of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "common/Format.h"
#include "common/Kodovani.h"
#include "creditcheck/CreditCheck.h"
#include "tests/e2e/ImportTestu.h"

namespace vendrel {
namespace {

using namespace std::chrono_literals;
using tRadky = std::vector<std::string>;

// Prefix of every error line a unit or run writes to the protocol; tests find such lines with
// rfind(prefix, 0) == 0, which is a starts-with test.
const std::string kChyba = "Chyba! Při zpracování došlo k chybě: ";
// The line a unit writes when the run is stopped. In the stop test it appears once for the unit
// cut off during staging and once for each later unit.
const std::string kPreruseno = kChyba + "Operace se nezdařila";

// Splits text on LF and drops one trailing CR per line, so CR LF and LF text give the same lines.
// Because of getline, a final line break adds no empty line: "a\r\nb\r\n" gives {"a", "b"}. Used
// to compare the simulator's item text with rows read back from the ERP.
tRadky RadkyTextu(const std::string& aText) {
  tRadky v;
  std::istringstream s(aText);
  for (std::string r; std::getline(s, r);) {
    if (!r.empty() && r.back() == '\r') r.pop_back();
    v.push_back(r);
  }
  return v;
}

// Lines of the protocol that start with aZacatek.
tRadky Zacinajici(const tRadky& aRadky, const std::string& aZacatek) {
  // Keeps the protocol's order, so the result can be compared with an expected sequence and not
  // just a set.
  tRadky v;
  for (const auto& r : aRadky) {
    if (r.rfind(aZacatek, 0) == 0) v.push_back(r);
  }
  return v;
}

// ---------------------------------------------------------------------------------------------
// The main path, embedded and over TCP.

class ImportRunTest : public tImportTest, public ::testing::WithParamInterface<test::tPripojeni> {
 protected:
  // tImportTest::SetUp, not the constructor, calls Pripojeni(), so this override is in effect and
  // the parameter chooses between an embedded and a TCP database.
  test::tPripojeni Pripojeni() const override { return GetParam(); }
};

// Checks the first run line by line, then the download lengths, the database contents and the
// staged rows. A second run must then find every list already done.
TEST_P(ImportRunTest, FirstRunImportsAllFourListsSecondFindsNothingDue) {
  // Every staged row is copied aside, so that what the run bound can be read after the
  // procedure has emptied the staging tables.
  db_->Spust(R"(
    CREATE TABLE StagingLog (Tabulka VARCHAR(5), Zeme INTEGER, Kod INTEGER, Ico VARCHAR(20));
    SET TERM ^ ;
    CREATE TRIGGER DataTmpLog FOR CreditCheckDataTmp AFTER INSERT AS
    BEGIN INSERT INTO StagingLog VALUES ('data', NEW.Zeme, NEW.Kod, NEW.Ico); END^
    CREATE TRIGGER ZanikTmpLog FOR CreditCheckZanikTmp AFTER INSERT AS
    BEGIN INSERT INTO StagingLog VALUES ('zanik', NEW.Zeme, NEW.Kod, NEW.Ico); END^
    SET TERM ; ^
  )");
  // Starts false so the expectation fails unless Beh writes true.
  bool dokonceno = false;
  const tRadky prvni = Beh(&dokonceno);
  EXPECT_TRUE(dokonceno);

  tRadky ocekavane{"Zahájeno zpracování..."};
  // The list sizes tImportTest::SetUp gives the simulator, in the order of kSeznamyBehu.
  const int pocty[] = {200, 20, 60, 10};
  for (int i = 0; i < 4; ++i) {
    // The rozbaleno line reports the unpacked size in bytes, which is the byte length of the item
    // text the simulator generates for the list.
    Pridej(ocekavane, RadkyJednotky(*kSeznamyBehu[i], Text(*kSeznamyBehu[i]).size(), pocty[i]));
  }
  // The download lengths are replaced with "#" here and checked separately below.
  EXPECT_EQ(BezDelkyStazeni(prvni), ocekavane);

  // The download length counts the characters of the downloaded text.
  tCreditCheck klient;
  // The expected lengths come from downloading each list again with a client and counting UTF-16
  // units. These four extra downloads are why the request counters reach 2 at the end of this
  // test.
  EXPECT_EQ(
      Zacinajici(prvni, "- staženo"),
      (tRadky{
          Format("- staženo, délka %d znaků", {DelkaUtf16(klient.GetCreditChecksCompressed("CZ"))}),
          Format("- staženo, délka %d znaků",
                 {DelkaUtf16(klient.GetZanikleSubjektyCompressed("CZ"))}),
          Format("- staženo, délka %d znaků", {DelkaUtf16(klient.GetCreditChecksCompressed("SK"))}),
          Format("- staženo, délka %d znaků",
                 {DelkaUtf16(klient.GetZanikleSubjektyCompressed("SK"))}),
      }));

  // Every list committed with its full count, its time stored and its staging table emptied.
  for (int i = 0; i < 4; ++i) OverJednotku(*kSeznamyBehu[i], true, pocty[i]);
  // The ERP holds exactly the delivered records.
  EXPECT_EQ(Radky("SELECT IdZaznamu || ';' || Ico || ';' || Semafor FROM CreditCheckData "
                  "WHERE Zeme = 703 ORDER BY IdZaznamu"),
            RadkyTextu(Text(kSkAktivni)));
  // Staged rows carry the country's Kod and the position in the list, from 1 for every list.
  for (const tSeznamBehu* s : kSeznamyBehu) {
    // Names the list in any failure inside this loop, because all four lists are checked by the
    // same expectations.
    SCOPED_TRACE(std::string(s->Iso) + " " + s->Popis);
    tRadky ocekavaneRadky;
    // Position in the list, restarted at 1 for each list, as the staged Kod is expected to be.
    int kod = 0;
    for (const std::string& r : RadkyTextu(Text(*s))) {
      // An active line has the form IdZaznamu;Ico;Semafor (see the SK comparison above), so the
      // ICO follows the first ';'. A defunct line starts with the ICO. The substr then cuts off
      // anything after the ICO and keeps the whole string when there is no ';'. For example, first
      // line "7;12345678;Z" gives "1;12345678".
      const std::string ico = s->Druh == sim::tDruh::Aktivni ? r.substr(r.find(';') + 1) : r;
      ocekavaneRadky.push_back(std::to_string(++kod) + ";" + ico.substr(0, ico.find(';')));
    }
    // Tabulka holds 'data' or 'zanik', the values the two triggers above write; %0:s and %1:d pick
    // the arguments by index.
    EXPECT_EQ(Radky(Format("SELECT Kod || ';' || Ico FROM StagingLog WHERE Tabulka = '%0:s' "
                           "AND Zeme = %1:d ORDER BY Kod",
                           {s->Druh == sim::tDruh::Aktivni ? "data" : "zanik", s->KodZeme})),
              ocekavaneRadky);
  }

  // Same fixture and database, so the times stored by the first run now decide which lists are
  // due.
  const tRadky druhy = Beh(&dokonceno);
  EXPECT_TRUE(dokonceno);
  // No list is due, so no unit downloads anything; the counters below show that no extra request
  // was made.
  EXPECT_EQ(druhy, (tRadky{"Zahájeno zpracování...", NeniTreba(kCzAktivni), NeniTreba(kCzZanikle),
                           NeniTreba(kSkAktivni), NeniTreba(kSkZanikle)}));
  // Pozadavku reads the simulator's requests counter for the list from its statistics text.
  for (const tSeznamBehu* s : kSeznamyBehu) EXPECT_EQ(Pozadavku(*s), 2u);  // 1 run + 1 above
}

// An empty prefix; JmenoPripojeni turns each connection kind into the instance name.
INSTANTIATE_TEST_SUITE_P(, ImportRunTest,
                         ::testing::Values(test::tPripojeni::Embedded, test::tPripojeni::Tcp),
                         JmenoPripojeni);

// ---------------------------------------------------------------------------------------------
// Embedded from here on.

using ImportTest = tImportTest;

// Shows that the due check uses the time stored in CreditCheckInfo, and that the counts the
// procedure returns appear unchanged in the import line.
TEST_F(ImportTest, IntervalsAreMeasuredFromTheStoredTimeAndTheProcedureReportIsPassedOn) {
  // Active subjects are due again at once; defunct ones only after the default 30 days.
  Konfigurace("DataMinProdlevaMinut=0");
  // This first run imports all four lists and stores their times.
  Beh();
  // The same lists again: the procedure keeps every row.
  tRadky ocekavane{"Zahájeno zpracování..."};
  // The same items again: the sample procedure keeps all 200 rows. Only the last line of the unit
  // differs from a first import.
  tRadky cz = RadkyJednotky(kCzAktivni, Text(kCzAktivni).size(), 200);
  cz.back() =
      "- import dokončen. Celkový počet položek: 200. Smazané staré záznamy: 0, "
      "ponechané záznamy 200, nové záznamy 0.";
  Pridej(ocekavane, cz);
  ocekavane.push_back(NeniTreba(kCzZanikle));
  tRadky sk = RadkyJednotky(kSkAktivni, Text(kSkAktivni).size(), 60);
  sk.back() =
      "- import dokončen. Celkový počet položek: 60. Smazané staré záznamy: 0, "
      "ponechané záznamy 60, nové záznamy 0.";
  Pridej(ocekavane, sk);
  ocekavane.push_back(NeniTreba(kSkZanikle));
  EXPECT_EQ(BezDelkyStazeni(Beh()), ocekavane);

  // Other lists: the procedure first deletes everything and says so.
  Sim({{"seed", "2"}});
  const tRadky treti = Beh();
  // Two lines, one for each active list; the defunct lists are still not due.
  EXPECT_EQ(Zacinajici(treti, "- při importu"),
            tRadky(2, "- při importu byly nejprve smazány všechny stávající záznamy"));
  EXPECT_EQ(Zacinajici(treti, "- import dokončen"),
            (tRadky{"- import dokončen. Celkový počet položek: 200. Smazané staré záznamy: 200, "
                    "ponechané záznamy 0, nové záznamy 200.",
                    "- import dokončen. Celkový počet položek: 60. Smazané staré záznamy: 60, "
                    "ponechané záznamy 0, nové záznamy 60."}));
  // After the full delete, the SK rows match the new seed's list exactly, with no old rows left.
  EXPECT_EQ(Radky("SELECT IdZaznamu || ';' || Ico || ';' || Semafor FROM CreditCheckData "
                  "WHERE Zeme = 703 ORDER BY IdZaznamu"),
            RadkyTextu(Text(kSkAktivni)));
}

// The outputs of an import procedure as the ERP may return them.
struct tVystupyProcedury {
  // Names the instance through PrintTo and the name generator below.
  const char* Nazev;
  // Pasted between RETURNS ( and ), so it sets the names, types and order of the outputs.
  const char* Deklarace;  // RETURNS (...)
  const char* Telo;
  // Whether the line "byly nejprve smazány" is expected before the import line.
  bool RadekSmazani;
  const char* RadekImportu;
};
// Makes gtest print a parameter by its name instead of its raw bytes.
void PrintTo(const tVystupyProcedury& aPripad, std::ostream* aVystup) {
  *aVystup << aPripad.Nazev;
}

class ProcedureOutputTest : public tImportTest,
                            public ::testing::WithParamInterface<tVystupyProcedury> {};

// Replaces the defunct import procedure, which both the CZ and the SK defunct units call. It then
// checks only what follows the SK defunct import header.
TEST_P(ProcedureOutputTest, DeletionLineOnlyForLowerCaseYAndNullCountsAsZero) {
  const tVystupyProcedury& p = GetParam();
  // CREATE OR ALTER replaces the procedure of the sample schema; SET TERM is needed because the
  // body holds semicolons.
  db_->Spust(std::string("SET TERM ^ ;\nCREATE OR ALTER PROCEDURE CreditCheckZanikImport "
                         "(aZeme INTEGER) RETURNS (") +
             p.Deklarace + ") AS BEGIN " + p.Telo + " END^\nSET TERM ; ^\n");
  const tRadky radky = Beh();
  // SK defunct is the last unit, so the lines from its header to the end of the protocol are only
  // its own report.
  const auto i = std::find(radky.begin(), radky.end(),
                           "SK Import dat z dočasné tabulky (zaniklé subjekty)...");
  ASSERT_NE(i, radky.end());
  tRadky ocekavane;
  if (p.RadekSmazani) {
    ocekavane.push_back("- při importu byly nejprve smazány všechny stávající záznamy");
  }
  ocekavane.push_back(p.RadekImportu);
  EXPECT_EQ(tRadky(i + 1, radky.end()), ocekavane);
  // Whatever outputs the procedure returns, the unit is committed and its time stored.
  EXPECT_TRUE(CasUlozen(kSkZanikle));
}

// The five outputs under the names and in the order the first cases use.
constexpr const char* kPetVystupu =
    "SmazanoVse CHAR(1), CelkovyPocet INTEGER, SmazanoStare INTEGER, PonechanoStejne INTEGER, "
    "PridanoNove INTEGER";

// Only exactly 'y' gives the deletion line. With 'Y' there is none, and outputs left NULL count as
// 0. A CHAR(2) pads 'y' to 'y ', which then also does not count. In the last case the outputs are
// found by name, whatever their order, and the extra column is ignored.
INSTANTIATE_TEST_SUITE_P(
    , ProcedureOutputTest,
    ::testing::Values(
        tVystupyProcedury{"LowerCaseY", kPetVystupu,
                          "SmazanoVse = 'y'; CelkovyPocet = 1; SmazanoStare = 2; "
                          "PonechanoStejne = 3; PridanoNove = 4;",
                          true,
                          "- import dokončen. Celkový počet položek: 1. Smazané staré záznamy: "
                          "2, ponechané záznamy 3, nové záznamy 4."},
        tVystupyProcedury{"UpperCaseY", kPetVystupu, "SmazanoVse = 'Y'; CelkovyPocet = 5;", false,
                          "- import dokončen. Celkový počet položek: 5. Smazané staré záznamy: "
                          "0, ponechané záznamy 0, nové záznamy 0."},
        tVystupyProcedury{"YWithBlank",
                          "SmazanoVse CHAR(2), CelkovyPocet INTEGER, SmazanoStare INTEGER, "
                          "PonechanoStejne INTEGER, PridanoNove INTEGER",
                          "SmazanoVse = 'y';", false,
                          "- import dokončen. Celkový počet položek: 0. Smazané staré záznamy: "
                          "0, ponechané záznamy 0, nové záznamy 0."},
        tVystupyProcedury{"OtherOrderAndMore",
                          "PridanoNove INTEGER, Poznamka VARCHAR(10), PonechanoStejne INTEGER, "
                          "SmazanoStare INTEGER, CelkovyPocet INTEGER, SmazanoVse VARCHAR(3)",
                          "SmazanoVse = 'y'; PridanoNove = 9; CelkovyPocet = 7;", true,
                          "- import dokončen. Celkový počet položek: 7. Smazané staré záznamy: "
                          "0, ponechané záznamy 0, nové záznamy 9."}),
    [](const auto& aInfo) { return std::string(aInfo.param.Nazev); });

// How the Zeme table can name the countries.
struct tZemePripad {
  const char* Nazev;
  const char* Skript;
  // Expected in place of both CZ units, so a CZ that is not found writes one line and no unit
  // lines.
  std::string RadekCZ;  // the line instead of the CZ units; empty: CZ is imported
  // 0 means no CZ rows are expected anywhere.
  int KodCZ;            // the Kod under which CZ is imported
};
void PrintTo(const tZemePripad& aPripad, std::ostream* aVystup) {
  *aVystup << aPripad.Nazev;
}

class CountryTest : public tImportTest, public ::testing::WithParamInterface<tZemePripad> {};

// Changes the Zeme table before the run. SK must be imported in every case; CZ is either skipped
// with one line or imported under the Kod the case names.
TEST_P(CountryTest, CountryIsLookedUpByCodeAndTheOtherCountryGoesOn) {
  const tZemePripad& p = GetParam();
  db_->Spust(p.Skript);
  const tRadky radky = BezDelkyStazeni(Beh());

  tRadky ocekavane{"Zahájeno zpracování..."};
  if (p.RadekCZ.empty()) {
    Pridej(ocekavane, RadkyJednotky(kCzAktivni, Text(kCzAktivni).size(), 200));
    Pridej(ocekavane, RadkyJednotky(kCzZanikle, Text(kCzZanikle).size(), 20));
  } else {
    ocekavane.push_back(p.RadekCZ);
  }
  Pridej(ocekavane, RadkyJednotky(kSkAktivni, Text(kSkAktivni).size(), 60));
  Pridej(ocekavane, RadkyJednotky(kSkZanikle, Text(kSkZanikle).size(), 10));
  EXPECT_EQ(radky, ocekavane);

  OverJednotku(kSkAktivni, true, 60);
  OverJednotku(kSkZanikle, true, 10);
  // Zeme <> 703 counts every row that is not SK, so CZ rows are found under whatever Kod they were
  // stored.
  const std::string zeme = "SELECT COUNT(*) FROM %0:s WHERE Zeme <> 703";
  EXPECT_EQ(Cislo(Format(zeme, {"CreditCheckData"})), p.KodCZ != 0 ? 200 : 0);
  EXPECT_EQ(Cislo(Format(zeme, {"CreditCheckZanik"})), p.KodCZ != 0 ? 20 : 0);
  // One CreditCheckInfo row stands for CZ's stored times.
  EXPECT_EQ(Cislo(Format(zeme, {"CreditCheckInfo"})), p.KodCZ != 0 ? 1 : 0);
  // The CZ rows must be under the Kod the lookup chose, not just under some other Kod.
  if (p.KodCZ != 0) {
    EXPECT_EQ(Cislo(Format("SELECT COUNT(*) FROM CreditCheckData WHERE Zeme = %d", {p.KodCZ})),
              200);
  }
}

const std::string kNenalezenaCZ = "Nebyla nalezena země s ISO zkratkou CZ.";

// Zero and negative Kod values are treated like a missing row. In the two lowercase cases the run
// imports CZ under the smaller Kod of the matching rows: 150 rather than 203, and 203 rather than
// 250. For the out-of-range case the primary key is dropped and Kod widened to INTEGER so that
// 65739 can be stored at all.
INSTANTIATE_TEST_SUITE_P(
    , CountryTest,
    ::testing::Values(
        tZemePripad{"Missing", "DELETE FROM Zeme WHERE Kod = 203;", kNenalezenaCZ, 0},
        tZemePripad{"KodZero", "UPDATE Zeme SET Kod = 0 WHERE Kod = 203;", kNenalezenaCZ, 0},
        tZemePripad{"KodNegative", "UPDATE Zeme SET Kod = -5 WHERE Kod = 203;", kNenalezenaCZ, 0},
        // 65739 cut to 16 bits would be 203, the number CZ had before: refused, not mixed up.
        tZemePripad{"KodBeyond16Bits",
                    "ALTER TABLE Zeme DROP CONSTRAINT PK_Zeme;\n"
                    "ALTER TABLE Zeme ALTER Kod TYPE INTEGER;\n"
                    "UPDATE Zeme SET Kod = 65739 WHERE Kod = 203;",
                    "Země s ISO zkratkou CZ má kód 65739 mimo rozsah 1 až 32767, přeskočena.", 0},
        tZemePripad{"LowerCaseRowWithSmallerKod",
                    "INSERT INTO Zeme (Kod, IsoZkratka) VALUES (150, 'cz');", "", 150},
        tZemePripad{"LowerCaseRowWithLargerKod",
                    "INSERT INTO Zeme (Kod, IsoZkratka) VALUES (250, 'Cz');", "", 203}),
    [](const auto& aInfo) { return std::string(aInfo.param.Nazev); });

// ---------------------------------------------------------------------------------------------
// Failing units: each rolls back exactly its own work.

struct tSelhaniJednotky {
  const char* Nazev;
  // Gets the fixture as tImportTest& and casts it down to reach the public helpers of
  // UnitFailureTest.
  std::function<void(tImportTest&)> Priprav;
  // In kSeznamyBehu order: CZ active, CZ defunct, SK active, SK defunct.
  bool Zapsano[4];         // per list of kSeznamyBehu: committed
  // Shows at which step of its unit the failure happened.
  const char* PredChybou;  // the start of the line before the first error line
  const char* TextChyby;   // part of the first error line's message
  // How many lines start with kChyba; MissingProcedure breaks both defunct units and so gives 2.
  int ChybovychRadku;
};
void PrintTo(const tSelhaniJednotky& aPripad, std::ostream* aVystup) {
  *aVystup << aPripad.Nazev;
}

// Sim is protected in tImportTest and db_ is a member, so lambdas outside the class cannot reach
// them; these public forwarders can. The downcast in Priprav is valid because each test object of
// this suite is a UnitFailureTest.
class UnitFailureTest : public tImportTest, public ::testing::WithParamInterface<tSelhaniJednotky> {
 public:
  void Sim(const sim::tKlice& aKlice) { tImportTest::Sim(aKlice); }
  void Sql(const std::string& aSkript) { db_->Spust(aSkript); }
};

TEST_P(UnitFailureTest, RollsBackItsUnitOnlyAndTheRunGoesOn) {
  const tSelhaniJednotky& p = GetParam();
  // The failure is set up before the run, in the simulator or in the database.
  p.Priprav(*this);
  bool dokonceno = false;
  const tRadky radky = Beh(&dokonceno);
  EXPECT_TRUE(dokonceno);  // failed units do not fail the run

  const int pocty[] = {200, 20, 60, 10};
  // Each failed unit is rolled back whole, while its neighbours stay committed.
  for (int i = 0; i < 4; ++i) OverJednotku(*kSeznamyBehu[i], p.Zapsano[i], pocty[i]);
  EXPECT_EQ(static_cast<int>(Zacinajici(radky, kChyba).size()), p.ChybovychRadku);
  const auto chyba = std::find_if(radky.begin(), radky.end(),
                                  [](const std::string& r) { return r.rfind(kChyba, 0) == 0; });
  // There must be an error line, and it must not be the first entry, so chyba - 1 below is valid.
  ASSERT_NE(chyba, radky.end());
  ASSERT_NE(chyba, radky.begin());
  EXPECT_EQ((chyba - 1)->rfind(p.PredChybou, 0), 0u) << *(chyba - 1);
  // CorruptPayload gives an empty TextChyby, and find("") returns 0, so any line passes this
  // check.
  EXPECT_NE(chyba->find(p.TextChyby), std::string::npos) << *chyba;
  // Every unit still ends with its report or its error line: the run went on to the end.
  EXPECT_EQ(Zacinajici(radky, "SK: Stahování").size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    , UnitFailureTest,
    ::testing::Values(
        tSelhaniJednotky{"SoapFault",
                         [](tImportTest& aTest) {
                           static_cast<UnitFailureTest&>(aTest).Sim({{"mode", "fault"},
                                                                     {"param", "Služba nedostupná"},
                                                                     {"country", "sk"},
                                                                     {"operation", "active"}});
                         },
                         {true, true, false, true},
                         "SK: Stahování dat ze serveru CreditCheck (aktivní subjekty)...",
                         "Služba nedostupná",
                         1},
        tSelhaniJednotky{"CorruptPayload",
                         [](tImportTest& aTest) {
                           static_cast<UnitFailureTest&>(aTest).Sim(
                               {{"mode", "corrupt"}, {"country", "cz"}, {"operation", "defunct"}});
                         },
                         {true, false, true, true},
                         "- staženo, délka ",
                         "",
                         1},
        tSelhaniJednotky{"MissingProcedure",
                         [](tImportTest& aTest) {
                           static_cast<UnitFailureTest&>(aTest).Sql(
                               "DROP PROCEDURE CreditCheckZanikImport;");
                         },
                         {true, false, true, false},
                         "CZ Import dat z dočasné tabulky (zaniklé subjekty)...",
                         "CREDITCHECKZANIKIMPORT",
                         2},
        tSelhaniJednotky{"DownloadTimeNotStored",
                         [](tImportTest& aTest) {
                           // The trigger rejects only the time of the SK active list. The expected
                           // Zapsano shows that the SK rows, already reported as imported, are
                           // rolled back with it: storing the time is part of the same unit.
                           static_cast<UnitFailureTest&>(aTest).Sql(R"(
                             CREATE EXCEPTION CasNelzeUlozit 'Cas nelze ulozit';
                             SET TERM ^ ;
                             CREATE TRIGGER InfoSk FOR CreditCheckInfo BEFORE INSERT OR UPDATE AS
                             BEGIN
                               IF (NEW.Zeme = 703 AND NEW.StazeniDat IS NOT NULL) THEN
                                 EXCEPTION CasNelzeUlozit;
                             END^
                             SET TERM ; ^
                           )");
                         },
                         {true, true, false, true},
                         "- import dokončen. Celkový počet položek: 60.",
                         "Cas nelze ulozit",
                         1}),
    [](const auto& aInfo) { return std::string(aInfo.param.Nazev); });

// An empty list is not skipped: the procedure still runs and the time is stored.
TEST_F(ImportTest, EmptyListStillCallsTheProcedureAndStoresTheTime) {
  // The ERP already knows two defunct Slovak subjects; the sample procedure keeps them when
  // the delivered list is empty.
  db_->Spust(
      "INSERT INTO CreditCheckZanik (Zeme, Ico) VALUES (703, '11111111');\n"
      "INSERT INTO CreditCheckZanik (Zeme, Ico) VALUES (703, '22222222');");
  // Sets the size of the SK defunct list to 0 items.
  Sim({{"sk-defunct", "0"}});
  const tRadky radky = BezDelkyStazeni(Beh());
  // SK defunct is the last unit, so its eight lines end the protocol.
  const tRadky konec(radky.end() - 8, radky.end());
  EXPECT_EQ(konec, (tRadky{"SK: Stahování dat ze serveru CreditCheck (zaniklé subjekty)...",
                           "- staženo, délka # znaků", "- rozbaleno, délka 0 B",
                           "- položky načteny, celkem 0 položek",
                           "SK Zápis dat do dočasné tabulky (zaniklé subjekty)...",
                           "- zápis dokončen. Počet zapsaných položek: 0, počet chyb: 0.",
                           "SK Import dat z dočasné tabulky (zaniklé subjekty)...",
                           "- import dokončen. Celkový počet položek: 0. Smazané staré "
                           "záznamy: 0, ponechané záznamy 2, nové záznamy 0."}));
  // The two rows already there count as the list's content: they are kept, the time is stored and
  // the staging table is empty.
  OverJednotku(kSkZanikle, true, 2);
}

// ---------------------------------------------------------------------------------------------
// Termination (how a run stops is shown in tests/import).

// The worker thread itself, its clock fixed and moved by the test.
class WorkerImportTest : public tImportTest {
 protected:
  // A time of day on one fixed day, for the test clock.
  static tDatumCas Kdy(int aHodina, int aMinuta, int aSekunda) {
    return EncodeDateTime({2024, 3, 1, aHodina, aMinuta, aSekunda, 0});
  }

  // Waits until the protocol has a line for which aPodminka holds.
  bool CekejNaRadek(const std::function<bool(const std::string&)>& aPodminka) const {
    // About 60 s of 2 ms sleeps at most, plus the time the reads take.
    for (int i = 0; i < 30000; ++i) {  // a limit for progress, not a measurement
      // Reads the whole protocol file again on each pass, so lines written since the last pass are
      // seen.
      for (const auto& r : ZaznamyProtokolu(log_)) {
        if (aPodminka(r)) return true;
      }
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }

  // The worker's clock, which moves only when a test sets it.
  tPevneHodiny hodiny_{Kdy(10, 0, 0)};
};

TEST_F(WorkerImportTest, StopDuringStagingAbortsThatUnitLeavesTheLaterOnesOutAndEndsTheRun) {
  // A list large enough that staging is still running when the test stops the worker.
  Sim({{"cz-active", "100000"}});
  Konfigurace("Time=10:00:00");
  // One second before the scheduled time, so the worker first writes its planning line and waits.
  hodiny_.Nastav(Kdy(9, 59, 59));
  // Removes the protocol file so it holds only this worker's lines.
  std::filesystem::remove(log_);
  tOdberatCreditCheckThread pracovnik(konfigurace_, hodiny_);
  pracovnik.Start();
  ASSERT_TRUE(CekejNaRadek([](const std::string& r) { return r.rfind("Import dat -", 0) == 0; }));
  // Reaching the scheduled time starts the run.
  hodiny_.Nastav(Kdy(10, 0, 0));
  ASSERT_TRUE(CekejNaRadek([](const std::string& r) {
    return r == "CZ Zápis dat do dočasné tabulky (aktivní subjekty)...";
  }));
  // Stops the worker while it is staging the CZ active list.
  pracovnik.Terminate();
  pracovnik.WaitFor();
  // Releases the protocol file before reading it.
  GlobalniProtokol().NastavSouborProZapis("");

  const tRadky radky = BezDelkyStazeni(ZaznamyProtokolu(log_));
  const auto zapis = std::find(radky.begin(), radky.end(),
                               "CZ Zápis dat do dočasné tabulky (aktivní subjekty)...");
  ASSERT_NE(zapis, radky.end());
  // The three later units are not downloaded: each writes only the abort line.
  tRadky ocekavane{*zapis, kPreruseno, kPreruseno, kPreruseno, kPreruseno};
  // After the stopped run the worker plans the next one and then ends; the empty entry follows its
  // end line.
  Pridej(ocekavane, {"Import dat - naplánováno na 02.03.2024 10:00:00", "Služba ukončena", ""});
  EXPECT_EQ(tRadky(zapis, radky.end()), ocekavane);
  // No list leaves a trace: the CZ active rows staged before the stop are rolled back too.
  for (const tSeznamBehu* s : kSeznamyBehu) OverJednotku(*s, false, 0);
}

TEST_F(WorkerImportTest, ConnectionFailureGivesThePlanningLineThenTheBareMessage) {
  // The database file does not exist, so the run fails when it connects, before any unit starts.
  std::ofstream(konfigurace_) << "[Main]\nServer=\nDatabase=" << (adresar_ / "chybi.fdb")
                              << "\nLog=" << log_ << "\n[Import]\nTime=10:00:00\n";
  hodiny_.Nastav(Kdy(9, 59, 59));
  tOdberatCreditCheckThread pracovnik(konfigurace_, hodiny_);
  pracovnik.Start();
  ASSERT_TRUE(CekejNaRadek([](const std::string& r) { return r.rfind("Import dat -", 0) == 0; }));
  hodiny_.Nastav(Kdy(10, 0, 0));
  // The next planning line shows that the worker schedules the next run after the failure.
  ASSERT_TRUE(CekejNaRadek(
      [](const std::string& r) { return r == "Import dat - naplánováno na 02.03.2024 10:00:00"; }));
  ASSERT_TRUE(CekejNaRadek([](const std::string& r) { return r.find("chybi.fdb") != r.npos; }));
  pracovnik.Terminate();
  pracovnik.WaitFor();
  GlobalniProtokol().NastavSouborProZapis("");

  const tRadky radky = ZaznamyProtokolu(log_);
  // The first three entries come before the run and are not checked here.
  ASSERT_EQ(radky.size(), 8u);
  EXPECT_EQ(tRadky(radky.begin() + 3, radky.begin() + 5),
            (tRadky{"Zahájeno zpracování...", "Import dat - naplánováno na 02.03.2024 10:00:00"}));
  EXPECT_NE(radky[5].find("chybi.fdb"), std::string::npos) << radky[5];
  // The connection error is written as it is, without the kChyba prefix a unit's error line has.
  EXPECT_EQ(radky[5].rfind(kChyba, 0), std::string::npos) << radky[5];  // bare
  EXPECT_EQ(tRadky(radky.begin() + 6, radky.end()), (tRadky{"Služba ukončena", ""}));
}

}  // namespace
}  // namespace vendrel
