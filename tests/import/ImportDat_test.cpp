// The import run through its download seam: a real embedded Firebird database with the sample
// ERP schema, lists made by the test, protocol lines collected in memory. The whole chain over
// HTTPS is shown by the end-to-end tests (tests/e2e).
#include "import/ImportDat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "common/Chyba.h"
#include "db/IBDatabase.h"
#include "db/IBSupp.h"
#include "db/IBTransaction.h"
#include "tests/creditcheck/PayloadFixture.h"
#include "tests/reliability/ObsahDatabaze.h"
#include "tests/support/TestDatabase.h"

namespace vendrel {
namespace {

using kontrakt::kAktivniSubjekty;
using kontrakt::kZanikleSubjekty;

// A list as the download delivers it: the item lines, or an error.
struct tSeznam {
  std::string Polozky;
  std::string Chyba = {};  // non-empty: the download throws tChyba with this text
};

std::string Aktivni(int aPocet, int aOd = 1) {
  std::string t;
  for (int i = aOd; i < aOd + aPocet; ++i) {
    t += std::to_string(i) + ";" + std::to_string(10000000 + i) + ";" + std::to_string(i % 5) +
         "\r\n";
  }
  return t;
}

class ImportDatTest : public ::testing::Test {
 protected:
  // What the downloads deliver, by kind and country; a list not set is empty.
  std::map<std::pair<const kontrakt::tDruh*, std::string>, tSeznam> fSeznamy;
  std::vector<std::string> fProtokol;
  std::vector<std::string> fStazeno;  // "CZ aktivní subjekty", ... in the order of the calls
  std::stop_source fStop;
  std::function<void()> fPoStazeni;       // called after every download
  tRezimBehu fRezim;                      // the switches of the next runs
  std::vector<tNahledJednotky> fNahledy;  // the units' outcomes of the last run
  tPozorovatelBehu* fPozorovatel = nullptr;
  test::tTestDatabase fDb{test::tPripojeni::Embedded};

  tNastaveniImportu Nastaveni() const {
    tNastaveniImportu n;
    n.DatabaseServer = fDb.Server();
    n.DatabaseName = fDb.Database();
    n.DatabaseUser = fDb.User();
    n.DatabasePassword = fDb.Password();
    return n;
  }

  // One run; the protocol lines of just this run.
  std::vector<std::string> Beh(tNastaveniImportu aNastaveni) {
    fProtokol.clear();
    fStazeno.clear();
    tImportDat beh(
        std::move(aNastaveni),
        [this](const kontrakt::tDruh& aDruh, const std::string& aZeme, std::stop_token) {
          fStazeno.push_back(aZeme + " " + aDruh.Popis);
          const tSeznam& s = fSeznamy[{&aDruh, aZeme}];
          if (!s.Chyba.empty()) throw tChyba(s.Chyba);
          if (fPoStazeni) fPoStazeni();
          return test::Payload(s.Polozky);
        },
        [this](const std::string& aText) { fProtokol.push_back(aText); }, fStop.get_token());
    fNahledy.clear();
    beh.NastavRezim(fRezim,
                    [this](const tNahledJednotky& aNahled) { fNahledy.push_back(aNahled); });
    beh.NastavPozorovatele(fPozorovatel);
    beh.Proved();
    return fProtokol;
  }
  std::vector<std::string> Beh() { return Beh(Nastaveni()); }

  std::int32_t Cislo(const std::string& aSql) const {
    TIBDatabase d;
    fDb.Pripoj(d);
    auto t = IbCreateTransaction(&d, true, false);
    t->SetActive(true);
    return IbSelectInteger(*t, aSql);
  }
  bool CasUlozen(int aKodZeme, const kontrakt::tDruh& aDruh) const {
    return Cislo("SELECT COUNT(*) FROM CreditCheckInfo WHERE Zeme = " + std::to_string(aKodZeme) +
                 " AND " + aDruh.SloupecStazeni + " IS NOT NULL") == 1;
  }
  std::int32_t PocetAktivnichCZ() const {
    return Cislo("SELECT COUNT(*) FROM CreditCheckData WHERE Zeme = 203");
  }
  tDatumCas CasStazeni(int aKodZeme, const kontrakt::tDruh& aDruh) const {
    TIBDatabase d;
    fDb.Pripoj(d);
    auto t = IbCreateTransaction(&d, true, false);
    t->SetActive(true);
    return IbSelectDateTime(*t,
                            std::string("SELECT ") + aDruh.SloupecStazeni +
                                " FROM CreditCheckInfo WHERE Zeme = " + std::to_string(aKodZeme));
  }
  tSnimek Obsah() const {
    return Snimek({fDb.Server(), fDb.Database(), fDb.User(), fDb.Password()});
  }
};

// The protocol line of the procedure's counts.
std::string RadekImportu(const tPoctyImportu& aPocty) {
  return "- import dokončen. Celkový počet položek: " + std::to_string(aPocty.Celkem) +
         ". Smazané staré záznamy: " + std::to_string(aPocty.Smazano) + ", ponechané záznamy " +
         std::to_string(aPocty.Ponechano) + ", nové záznamy " + std::to_string(aPocty.Pridano) +
         ".";
}

bool ObsahujeRadek(const std::vector<std::string>& aProtokol, const std::string& aRadek) {
  return std::find(aProtokol.begin(), aProtokol.end(), aRadek) != aProtokol.end();
}

TEST_F(ImportDatTest, DueByTheStoredTimeAndTheInterval) {
  fSeznamy[{&kAktivniSubjekty, "CZ"}] = {Aktivni(3)};
  std::vector<std::string> prvni = Beh();
  EXPECT_EQ(fStazeno, (std::vector<std::string>{"CZ aktivní subjekty", "CZ zaniklé subjekty",
                                                "SK aktivní subjekty", "SK zaniklé subjekty"}));
  EXPECT_EQ(PocetAktivnichCZ(), 3);
  EXPECT_TRUE(ObsahujeRadek(prvni, "- zápis dokončen. Počet zapsaných položek: 3, počet chyb: 0."));
  EXPECT_TRUE(CasUlozen(703, kZanikleSubjekty));

  // At once again: nothing is due with the default intervals; with no interval for active
  // subjects only they are downloaded.
  EXPECT_EQ(Beh(),
            (std::vector<std::string>{"CZ: Import dat ještě není třeba (aktivní subjekty).",
                                      "CZ: Import dat ještě není třeba (zaniklé subjekty).",
                                      "SK: Import dat ještě není třeba (aktivní subjekty).",
                                      "SK: Import dat ještě není třeba (zaniklé subjekty)."}));
  EXPECT_TRUE(fStazeno.empty());
  tNastaveniImportu n = Nastaveni();
  n.DataMinProdlevaMinut = 0;
  Beh(n);
  EXPECT_EQ(fStazeno, (std::vector<std::string>{"CZ aktivní subjekty", "SK aktivní subjekty"}));
}

TEST_F(ImportDatTest, AFailedUnitIsRolledBackAloneAndTheRunGoesOn) {
  fSeznamy[{&kAktivniSubjekty, "CZ"}] = {"", "CreditCheck: spojení selhalo"};
  fSeznamy[{&kAktivniSubjekty, "SK"}] = {Aktivni(2)};
  const std::vector<std::string> p = Beh();
  EXPECT_EQ(p.at(0), "CZ: Stahování dat ze serveru CreditCheck (aktivní subjekty)...");
  EXPECT_EQ(p.at(1), "Chyba! Při zpracování došlo k chybě: CreditCheck: spojení selhalo");
  EXPECT_EQ(fStazeno.size(), 4u);
  EXPECT_FALSE(CasUlozen(203, kAktivniSubjekty));
  EXPECT_TRUE(CasUlozen(203, kZanikleSubjekty));
  EXPECT_TRUE(CasUlozen(703, kAktivniSubjekty));
  // The failed unit is due at the next run, whatever the interval; the others are not.
  fSeznamy[{&kAktivniSubjekty, "CZ"}] = {Aktivni(1)};
  Beh();
  EXPECT_EQ(fStazeno, std::vector<std::string>{"CZ aktivní subjekty"});
  EXPECT_EQ(PocetAktivnichCZ(), 1);
}

// What an observer hears: every phase of a due unit, the staging progress after each row, and
// every unit's result with its counts or message, also for lists not due and for a country
// the database does not know.
class tZaznamPozorovani : public tPozorovatelBehu {
 public:
  void ZacatekFaze(std::string_view aZeme, tDruhSeznamu aDruh,
                   tFazeJednotky aFaze) noexcept override {
    Udalosti.push_back(std::string(aZeme) + " " + NazevDruhu(aDruh) + " faze " +
                       std::to_string(static_cast<int>(aFaze)));
  }
  void PrubehZapisu(std::int64_t aZapsano, std::int64_t aCelkem) noexcept override {
    Udalosti.push_back(std::to_string(aZapsano) + "/" + std::to_string(aCelkem));
  }
  void KonecJednotky(const tJednotkaBehu& j) noexcept override {
    Udalosti.push_back(j.Zeme + " " + NazevDruhu(j.Druh) + " konec " +
                       std::to_string(static_cast<int>(j.Vysledek)) + " " +
                       std::to_string(j.Zapsano) + " " + std::to_string(j.Chyb) + " " + j.Zprava);
  }
  std::vector<std::string> Udalosti;
};

TEST_F(ImportDatTest, TheObserverHearsPhasesProgressAndEveryUnitsResult) {
  tZaznamPozorovani z;
  fPozorovatel = &z;
  fSeznamy[{&kAktivniSubjekty, "CZ"}] = {Aktivni(2)};
  fSeznamy[{&kZanikleSubjekty, "CZ"}] = {"", "CreditCheck: spojení selhalo"};
  fDb.Spust("UPDATE Zeme SET IsoZkratka = 'XX' WHERE Kod = 703;");
  Beh();
  // Phases 0 to 4: download, unpack, parse, staging, import; results 1 success, 2 failed,
  // 3 country missing, 0 not due.
  const std::string sk = "Nebyla nalezena země s ISO zkratkou SK.";
  EXPECT_EQ(z.Udalosti,
            (std::vector<std::string>{
                "CZ aktivní faze 0", "CZ aktivní faze 1", "CZ aktivní faze 2", "CZ aktivní faze 3",
                "1/2", "2/2", "CZ aktivní faze 4", "CZ aktivní konec 1 2 0 ", "CZ zaniklé faze 0",
                "CZ zaniklé konec 2 0 0 CreditCheck: spojení selhalo",
                "SK aktivní konec 3 0 0 " + sk, "SK zaniklé konec 3 0 0 " + sk}));
  z.Udalosti.clear();
  Beh();
  EXPECT_EQ(z.Udalosti[0], "CZ aktivní konec 0 0 0 ");
}

// Rows the staging table refuses (an ICO longer than its column) among 30: ten in a row are
// tolerated, the eleventh ends the unit. Row by row and batched (batch edges at 4, 8, ...).
struct tChybneRadky {
  const char* Nazev;
  std::vector<int> Pozice;  // bad rows, from 1
  int Chyb;                 // -1: the unit ends
};

TEST_F(ImportDatTest, TheEleventhFailureInARowEndsTheUnit) {
  auto od = [](int aOd, int aDo) {
    std::vector<int> v;
    for (int i = aOd; i <= aDo; ++i) v.push_back(i);
    return v;
  };
  std::vector<int> dvakratDeset = od(5, 14);
  for (int i : od(16, 25)) dvakratDeset.push_back(i);
  const tChybneRadky pripady[] = {
      {"TenThenGood", od(1, 10), 10},
      {"TenGoodTenAgain", dvakratDeset, 20},
      {"ScatteredManyTimes", {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24}, 12},
      {"ElevenAtTheStart", od(1, 11), -1},
      {"ElevenAtTheEnd", od(20, 30), -1},
  };
  for (std::int32_t davka : {1, 4}) {
    for (const tChybneRadky& p : pripady) {
      SCOPED_TRACE(std::string(p.Nazev) + ", batch " + std::to_string(davka));
      std::string polozky;
      for (int i = 1; i <= 30; ++i) {
        polozky += std::find(p.Pozice.begin(), p.Pozice.end(), i) != p.Pozice.end()
                       ? "1;" + std::string(30, '9') + ";1\r\n"
                       : Aktivni(1, i);
      }
      fSeznamy[{&kAktivniSubjekty, "CZ"}] = {polozky};
      tNastaveniImportu n = Nastaveni();
      n.DataMinProdlevaMinut = 0;
      n.StagingBatch = davka;
      n.MaxChybnychRadkuProcent = 100;  // the share of failed rows is another test's
      fDb.Spust("DELETE FROM CreditCheckData;");
      const std::vector<std::string> r = Beh(n);
      ASSERT_GE(r.size(), 6u);
      EXPECT_EQ(r[4], "CZ Zápis dat do dočasné tabulky (aktivní subjekty)...");
      if (p.Chyb >= 0) {
        EXPECT_EQ(r[5],
                  "- zápis dokončen. Počet zapsaných položek: " + std::to_string(30 - p.Chyb) +
                      ", počet chyb: " + std::to_string(p.Chyb) + ".");
        EXPECT_EQ(PocetAktivnichCZ(), 30 - p.Chyb);
      } else {
        EXPECT_TRUE(r[5].starts_with("Chyba! Při zpracování došlo k chybě: ")) << r[5];
        EXPECT_EQ(PocetAktivnichCZ(), 0);
      }
      EXPECT_EQ(Cislo("SELECT COUNT(*) FROM CreditCheckDataTmp"), 0);
      EXPECT_TRUE(CasUlozen(703, kAktivniSubjekty));  // the next units are not affected
    }
  }
}

// A stop while a unit stages its rows: that unit ends with the abort error and is rolled back;
// every later unit writes the same line and is neither downloaded nor looked at in the database
// (also the SK defunct list, whose empty list would have completed); the run then returns.
TEST_F(ImportDatTest, AStopMidStagingEndsTheUnitAndLeavesTheLaterUnitsOut) {
  for (const auto* druh : {&kAktivniSubjekty, &kZanikleSubjekty}) {
    fSeznamy[{druh, "CZ"}] = {druh == &kAktivniSubjekty ? Aktivni(5) : "11111111\r\n22222222\r\n"};
  }
  fSeznamy[{&kAktivniSubjekty, "SK"}] = {Aktivni(5)};
  fPoStazeni = [this] { fStop.request_stop(); };
  const std::vector<std::string> p = Beh();
  std::vector<std::string> chyby;
  for (const std::string& r : p) {
    if (r.starts_with("Chyba!") || r.starts_with("- zápis dokončen")) chyby.push_back(r);
  }
  EXPECT_EQ(chyby, (std::vector<std::string>{
                       "Chyba! Při zpracování došlo k chybě: Operace se nezdařila",
                       "Chyba! Při zpracování došlo k chybě: Operace se nezdařila",
                       "Chyba! Při zpracování došlo k chybě: Operace se nezdařila",
                       "Chyba! Při zpracování došlo k chybě: Operace se nezdařila"}));
  EXPECT_EQ(fStazeno.size(), 1u);
  EXPECT_EQ(PocetAktivnichCZ(), 0);
  EXPECT_EQ(Cislo("SELECT COUNT(*) FROM CreditCheckDataTmp"), 0);
  EXPECT_FALSE(CasUlozen(203, kAktivniSubjekty));
  EXPECT_FALSE(CasUlozen(703, kZanikleSubjekty));
}

// Refused rows that never come 11 in a row: a unit that wrote none, or whose refused rows
// exceed MaxFailedRowsPercent of its rows, is rolled back like a failed one (the procedure
// would delete every subject whose row was refused). Over a register of 200 imported before.
struct tPodilChyb {
  const char* Nazev;
  int Polozek;
  int KazdyNty;  // every n-th row refused
  std::int32_t Procent;
  const char* Chyba;  // the unit's error message; nullptr: it commits
};

TEST_F(ImportDatTest, TooManyRefusedRowsFailTheUnitWhateverTheirOrder) {
  const tPodilChyb pripady[] = {
      {"AllFiveRefused", 5, 1, 100,
       "Do dočasné tabulky nebyla zapsána žádná položka (počet chyb: 5); import se neprovede."},
      {"EverySecondRow", 200, 2, 1,
       "Příliš mnoho chybných položek: 100 z 200 (50,0 %), povoleno nejvýše 1 % "
       "(MaxFailedRowsPercent); import se neprovede."},
      {"ThreeInTwoHundred", 200, 66, 1,
       "Příliš mnoho chybných položek: 3 z 200 (1,5 %), povoleno nejvýše 1 % "
       "(MaxFailedRowsPercent); import se neprovede."},
      {"TwoInTwoHundredIsOnePercent", 200, 100, 1, nullptr},
      {"EverySecondRowWithHalfAllowed", 200, 2, 50, nullptr},
  };
  for (std::int32_t davka : {1, 16}) {
    for (const tPodilChyb& p : pripady) {
      SCOPED_TRACE(std::string(p.Nazev) + ", batch " + std::to_string(davka));
      fDb.Spust("DELETE FROM CreditCheckData; DELETE FROM CreditCheckInfo;");
      fSeznamy[{&kAktivniSubjekty, "CZ"}] = {Aktivni(200)};
      Beh();
      const tDatumCas predtim = CasStazeni(203, kAktivniSubjekty);
      std::string polozky;
      int chyb = 0;
      for (int i = 1; i <= p.Polozek; ++i) {
        const bool spatny = i % p.KazdyNty == 0;
        chyb += spatny;
        polozky += spatny ? "1;" + std::string(30, '9') + ";1\r\n" : Aktivni(1, i);
      }
      fSeznamy[{&kAktivniSubjekty, "CZ"}] = {polozky};
      tNastaveniImportu n = Nastaveni();
      n.DataMinProdlevaMinut = 0;
      n.StagingBatch = davka;
      n.MaxChybnychRadkuProcent = p.Procent;
      n.MaxZmenseniProcent = 100;  // the deletion guard is another test's
      const std::vector<std::string> r = Beh(n);
      ASSERT_GE(r.size(), 7u);
      EXPECT_EQ(r[5],
                "- zápis dokončen. Počet zapsaných položek: " + std::to_string(p.Polozek - chyb) +
                    ", počet chyb: " + std::to_string(chyb) + ".");
      if (p.Chyba) {
        EXPECT_EQ(r[6], std::string("Chyba! Při zpracování došlo k chybě: ") + p.Chyba);
        EXPECT_EQ(PocetAktivnichCZ(), 200);
        EXPECT_EQ(CasStazeni(203, kAktivniSubjekty), predtim);
      } else {
        EXPECT_EQ(r[6], "CZ Import dat z dočasné tabulky (aktivní subjekty)...");
        EXPECT_EQ(PocetAktivnichCZ(), p.Polozek - chyb);
      }
      EXPECT_EQ(Cislo("SELECT COUNT(*) FROM CreditCheckDataTmp"), 0);
    }
  }
}

// The register's size before and after, from the procedure's outputs, against the bound.
TEST(DeletionGuard, SizesFromTheProceduresOutputsAgainstTheBound) {
  struct {
    std::int32_t Smazano, Ponechano, Pridano, Procent;
    bool Zastavi;
  } const pripady[] = {
      {30, 270, 0, 10, false},     // 300 -> 270: exactly the bound
      {31, 269, 0, 10, true},      // 300 -> 269
      {300, 0, 100, 10, true},     // everything deleted first, a third added
      {100, 200, 100, 10, false},  // changed records count as deleted and added: no shrink
      {0, 0, 5, 0, false},         // an empty register is never guarded
      {300, 0, 1, 100, false},     // 100: no guard
      {1, 4, 0, 0, true},          // 0: any shrink
      {-5, 0, 0, 0, false},        // a negative output counts as 0
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(std::to_string(p.Smazano) + "/" + std::to_string(p.Ponechano) + "/" +
                 std::to_string(p.Pridano) + " at " + std::to_string(p.Procent) + " %");
    tPoctyImportu pocty;
    pocty.Smazano = p.Smazano;
    pocty.Ponechano = p.Ponechano;
    pocty.Pridano = p.Pridano;
    EXPECT_EQ(ZmenseniNadMez(pocty, p.Procent).has_value(), p.Zastavi);
  }
}

// A list of a third of the one imported before: the unit is rolled back with the guard's line,
// the register and its stored time stay, the other units commit; /FORCE then imports it once.
TEST_F(ImportDatTest, TheGuardRefusesAShrinkingListAndForceImportsIt) {
  fSeznamy[{&kAktivniSubjekty, "CZ"}] = {Aktivni(300)};
  fSeznamy[{&kAktivniSubjekty, "SK"}] = {Aktivni(30)};
  Beh();
  ASSERT_EQ(PocetAktivnichCZ(), 300);
  // Long ago, so that a new time shows whatever the clock's resolution.
  fDb.Spust("UPDATE CreditCheckInfo SET StazeniDat = '2020-01-01 08:00:00';");
  const tDatumCas casCZ = CasStazeni(203, kAktivniSubjekty);
  const tDatumCas casSK = CasStazeni(703, kAktivniSubjekty);

  fSeznamy[{&kAktivniSubjekty, "CZ"}] = {Aktivni(100)};
  fSeznamy[{&kAktivniSubjekty, "SK"}] = {Aktivni(33)};
  tNastaveniImportu n = Nastaveni();
  n.DataMinProdlevaMinut = 0;
  const std::vector<std::string> r = Beh(n);
  ASSERT_GE(r.size(), 10u);
  EXPECT_EQ(r[7], "- při importu byly nejprve smazány všechny stávající záznamy");
  EXPECT_EQ(r[8], RadekImportu({true, 100, 300, 0, 100}));
  EXPECT_EQ(r[9],
            "Chyba! Při zpracování došlo k chybě: Import odmítnut pojistkou proti hromadnému "
            "mazání: registr by se zmenšil z 300 na 100 záznamů (o 66,7 %), povoleno nejvýše 10 % "
            "(MaxShrinkPercent). Je-li seznam v pořádku, naimportujte jej jednou příkazem /RUN "
            "/FORCE.");
  EXPECT_EQ(PocetAktivnichCZ(), 300);
  EXPECT_EQ(Cislo("SELECT MAX(IdZaznamu) FROM CreditCheckData WHERE Zeme = 203"), 300);
  EXPECT_EQ(CasStazeni(203, kAktivniSubjekty), casCZ);
  EXPECT_EQ(Cislo("SELECT COUNT(*) FROM CreditCheckData WHERE Zeme = 703"), 33);
  EXPECT_NE(CasStazeni(703, kAktivniSubjekty), casSK);
  ASSERT_EQ(fNahledy.size(), 2u);
  EXPECT_TRUE(fNahledy[0].ZastavenoPojistkou);
  EXPECT_FALSE(fNahledy[1].ZastavenoPojistkou);

  fRezim.Vynutit = true;
  const std::vector<std::string> vynuceny = Beh(n);
  EXPECT_TRUE(ObsahujeRadek(vynuceny,
                            "- pojistka proti hromadnému mazání obejita (/FORCE): registr se "
                            "zmenšil z 300 na 100 záznamů (o 66,7 %), povoleno nejvýše 10 % "
                            "(MaxShrinkPercent)"));
  EXPECT_EQ(PocetAktivnichCZ(), 100);
  EXPECT_NE(CasStazeni(203, kAktivniSubjekty), casCZ);
}

// A dry run over changed lists: every list, due or not, goes through staging and the
// procedure and is rolled back; the database is as before, and its counts are those the real
// runs then produce.
TEST_F(ImportDatTest, ADryRunChangesNothingAndForetellsTheCounts) {
  fSeznamy[{&kAktivniSubjekty, "CZ"}] = {Aktivni(300)};
  fSeznamy[{&kZanikleSubjekty, "CZ"}] = {"11111111\r\n22222222\r\n"};
  fSeznamy[{&kAktivniSubjekty, "SK"}] = {Aktivni(30)};
  Beh();
  fSeznamy[{&kAktivniSubjekty, "CZ"}] = {Aktivni(100)};
  fSeznamy[{&kAktivniSubjekty, "SK"}] = {Aktivni(40, 5)};  // 4 go, 14 come
  const tSnimek predtim = Obsah();

  for (bool davky : {false, true}) {
    SCOPED_TRACE(davky ? "batched" : "row by row");
    fRezim.Nanecisto = true;
    tNastaveniImportu n = Nastaveni();
    n.StagingBatch = davky ? 16 : 1;
    const std::vector<std::string> r = Beh(n);
    EXPECT_EQ(fStazeno.size(), 4u);  // none is due, all are downloaded
    EXPECT_EQ(Obsah(), predtim);
    ASSERT_EQ(fNahledy.size(), 4u);
    const tNahledJednotky& cz = fNahledy[0];
    EXPECT_FALSE(cz.NaRade);
    EXPECT_EQ(cz.Polozek, 100);
    EXPECT_EQ(cz.Zapis.Zapsano, 100);
    ASSERT_TRUE(cz.Pocty);
    EXPECT_EQ(RadekImportu(*cz.Pocty), RadekImportu({true, 100, 300, 0, 100}));
    EXPECT_TRUE(cz.ZastavenoPojistkou);
    EXPECT_FALSE(cz.Chyba.empty());
    ASSERT_TRUE(fNahledy[2].Pocty);
    EXPECT_EQ(RadekImportu(*fNahledy[2].Pocty), RadekImportu({false, 40, 4, 26, 14}));
    EXPECT_TRUE(fNahledy[2].Chyba.empty());
  }
  const std::vector<tNahledJednotky> nanecisto = fNahledy;

  // The real runs print the counts the dry run foretold.
  fRezim = {};
  tNastaveniImportu n = Nastaveni();
  n.DataMinProdlevaMinut = 0;
  const std::vector<std::string> skutecny = Beh(n);
  EXPECT_TRUE(ObsahujeRadek(skutecny, RadekImportu(*nanecisto[2].Pocty)));
  EXPECT_TRUE(
      ObsahujeRadek(skutecny, "Chyba! Při zpracování došlo k chybě: " + nanecisto[0].Chyba));
  fRezim.Vynutit = true;
  EXPECT_TRUE(ObsahujeRadek(Beh(n), RadekImportu(*nanecisto[0].Pocty)));
  EXPECT_EQ(PocetAktivnichCZ(), 100);
}

// A failure outside a unit (here the download times cannot be read) ends the run: it throws,
// nothing is committed and nothing is logged; the caller logs the message.
TEST_F(ImportDatTest, ARunLevelFailureIsThrownAndCommitsNothing) {
  fDb.Spust("DROP TABLE CreditCheckInfo;");
  EXPECT_THROW(Beh(), tChyba);
  EXPECT_TRUE(fProtokol.empty());
  EXPECT_TRUE(fStazeno.empty());
  tNastaveniImportu n = Nastaveni();
  n.DatabaseName += ".chybi";
  EXPECT_THROW(Beh(n), tChyba);
  EXPECT_TRUE(fProtokol.empty());
}

}  // namespace
}  // namespace vendrel
