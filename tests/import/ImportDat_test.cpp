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
  std::function<void()> fPoStazeni;  // called after every download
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
};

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
