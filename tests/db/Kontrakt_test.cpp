// The eight statement forms of the contract, sent through the same routines and objects as the
// import run uses, against the sample ERP schema.
#include "db/Kontrakt.h"

#include <gtest/gtest.h>

#include "common/Format.h"
#include "common/Kodovani.h"
#include "db/IBSQL.h"
#include "db/IBStoredProc.h"
#include "db/IBSupp.h"
#include "tests/db/DbFixture.h"

namespace vendrel {
namespace {

class KontraktTest : public tDbTest {
 protected:
  std::int32_t KodZeme(const std::string& aIso) {
    return IbSelectInteger(*fTr, Format(kontrakt::kZemeKod, {VelkaAscii(aIso)}));
  }
  tDatumCas CasStazeni(int aZeme, const char* aSloupec) {
    return IbSelectDateTime(*fTr, Format(kontrakt::kCasStazeni, {aSloupec, aZeme}));
  }
  void ZapisCas(int aZeme, const char* aSloupec) {
    IbExecSql(*fTr, Format(kontrakt::kZapisCasuStazeni, {aSloupec, aZeme}));
  }
  int Pocet(const std::string& aTabulka) {
    return IbSelectInteger(*fTr, "SELECT COUNT(*) FROM " + aTabulka);
  }
};

TEST_P(KontraktTest, CountryNumberIsTheSmallestKodOfTheIsoCode) {
  EXPECT_EQ(KodZeme("cz"), 203);
  EXPECT_EQ(KodZeme("SK"), 703);
  EXPECT_EQ(KodZeme("XX"), 0);
  IbExecSql(*fTr, "INSERT INTO Zeme (Kod, IsoZkratka) VALUES (5, 'cz')");
  EXPECT_EQ(KodZeme("CZ"), 5);
}

TEST_P(KontraktTest, DownloadTimeIsCreatedPerKindWithTheServersClock) {
  EXPECT_EQ(CasStazeni(203, kontrakt::kSloupecStazeniDat), 0);
  const tDatumCas pred = IbServerTime(*fTr);

  ZapisCas(203, kontrakt::kSloupecStazeniDat);
  const tDatumCas data = CasStazeni(203, kontrakt::kSloupecStazeniDat);
  EXPECT_GE(data, pred);
  EXPECT_EQ(NaMilisekundy(data) % 1000, 0);
  EXPECT_EQ(CasStazeni(203, kontrakt::kSloupecStazeniZaniklych), 0);  // the other kind: never

  ZapisCas(203, kontrakt::kSloupecStazeniZaniklych);
  EXPECT_GE(CasStazeni(203, kontrakt::kSloupecStazeniZaniklych), data);
  EXPECT_EQ(CasStazeni(203, kontrakt::kSloupecStazeniDat), data);
  EXPECT_EQ(Pocet("CreditCheckInfo"), 1);
  EXPECT_EQ(CasStazeni(703, kontrakt::kSloupecStazeniDat), 0);
}

TEST_P(KontraktTest, UnitOfWorkIsUndoneTogetherByRollbackRetaining) {
  IbCommitRetaining(*fTr);
  TIBSQL ins;
  ins.SetTransaction(fTr.get());
  ins.SetSQL(kontrakt::kStagingZanik);
  for (int kod = 1; kod <= 3; ++kod) {
    ins.ParamByName("Zeme").SetAsInteger(203);
    ins.ParamByName("Kod").SetAsInteger(kod);
    ins.ParamByName("Ico").SetAsString(std::to_string(10000000 + kod));
    ins.ExecQuery();
  }
  TIBStoredProc proc;
  proc.SetTransaction(fTr.get());
  proc.SetStoredProcName(kontrakt::kProceduraZanik);
  EXPECT_EQ(proc.SQL(), "Execute Procedure CREDITCHECKZANIKIMPORT(:AZEME)");
  proc.ParamByName("aZeme").SetAsInteger(203);
  proc.ExecProc();
  EXPECT_EQ(proc.ParamByName("PridanoNove").AsInteger(), 3);
  ZapisCas(203, kontrakt::kSloupecStazeniZaniklych);

  IbRollbackRetaining(*fTr);
  EXPECT_EQ(Pocet("CreditCheckZanikTmp"), 0);
  EXPECT_EQ(Pocet("CreditCheckZanik"), 0);
  EXPECT_EQ(Pocet("CreditCheckInfo"), 0);
}

VENDREL_EMBEDDED_A_TCP(KontraktTest);

// The one due test of the run and /STATUS at its boundary: whole-second download times over a
// year and the usual intervals. The moment /STATUS shows as "na řadě od" is the first at which
// the run imports, to the millisecond (day fractions would put it a rounding away).
TEST(DueTest, TheShownBoundaryIsWhereTheRunStartsToImport) {
  EXPECT_TRUE(kontrakt::JeNaRade(0, 43200, EncodeDateTime({2024, 1, 1})));
  const tDatumCas zacatek = EncodeDateTime({2024, 1, 1, 0, 0, 1});
  for (std::int32_t prodleva : {1, 59, 600, 1441, 43200}) {
    for (std::int64_t s = 0; s < 366LL * 86400; s += 7 * 3600 + 13 * 60 + 17) {
      const tDatumCas posledni = ZMilisekund(NaMilisekundy(zacatek) + s * 1000);
      const tDatumCas hranice = kontrakt::NaRadeOd(posledni, prodleva);
      ASSERT_EQ(NaMilisekundy(hranice) - NaMilisekundy(posledni), prodleva * 60'000LL);
      ASSERT_TRUE(kontrakt::JeNaRade(posledni, prodleva, hranice)) << FormatDatumCas(posledni);
      ASSERT_FALSE(kontrakt::JeNaRade(posledni, prodleva, ZMilisekund(NaMilisekundy(hranice) - 1)))
          << FormatDatumCas(posledni);
    }
  }
}

}  // namespace
}  // namespace vendrel
