// Batched staging (StagingBatch > 1) against the row-by-row staging of the contract: the same
// lists, with rows the server refuses placed at batch edges, imported once in each mode into a
// fresh database; the databases and the protocols must be the same. Plus the batch loop on its
// own, to show that the blocks (and not the row-by-row fallback) did the work.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/Format.h"
#include "db/IBError.h"
#include "import/DavkovyZapis.h"
#include "service/KonfiguraceSluzby.h"
#include "tests/e2e/ImportTestu.h"

namespace vendrel {
namespace {

using tRadky = std::vector<std::string>;

// Copies every staged row aside (the sample procedure empties the staging tables), and makes
// the staging tables refuse the simulator's bad rows (12-digit ICO).
constexpr const char* kPriprava = R"(
  CREATE TABLE StagingLog (Tabulka VARCHAR(5), Zeme INTEGER, Kod INTEGER, Ico VARCHAR(20));
  ALTER TABLE CreditCheckDataTmp ADD CONSTRAINT DataIco10 CHECK (CHAR_LENGTH(Ico) <= 10);
  ALTER TABLE CreditCheckZanikTmp ADD CONSTRAINT ZanikIco10 CHECK (CHAR_LENGTH(Ico) <= 10);
  SET TERM ^ ;
  CREATE TRIGGER DataTmpLog FOR CreditCheckDataTmp AFTER INSERT AS
  BEGIN INSERT INTO StagingLog VALUES ('data', NEW.Zeme, NEW.Kod, NEW.Ico); END^
  CREATE TRIGGER ZanikTmpLog FOR CreditCheckZanikTmp AFTER INSERT AS
  BEGIN INSERT INTO StagingLog VALUES ('zanik', NEW.Zeme, NEW.Kod, NEW.Ico); END^
  SET TERM ; ^
)";

struct tPripad {
  const char* Nazev;
  int Davka;                    // 0: no StagingBatch in Config.ini, the default
  const char* CzAktivniSpatne;  // bad rows of the CZ active list
  const char* SkZanikleSpatne;  // bad rows of the SK defunct list (40 items)
  int CzChyb;                   // errors of the CZ active unit; -1: the unit ends
  bool Ukoncit = false;         // termination requested before the run
  int CzAktivnich = 200;        // items of the CZ active list
};
void PrintTo(const tPripad& aPripad, std::ostream* aVystup) {
  *aVystup << aPripad.Nazev;
}

// What a run leaves: its protocol (download lengths aside), every staged row, the ERP
// registers and the download times stored.
struct tSnimek {
  tRadky Protokol, Staging, Erp, Info;
  bool operator==(const tSnimek&) const = default;
};

class BatchedStagingTest
    : public tImportTest,
      public ::testing::WithParamInterface<std::tuple<test::tPripojeni, tPripad>> {
 protected:
  test::tPripojeni Pripojeni() const override { return std::get<0>(GetParam()); }

  tSnimek Importuj(int aDavka) {
    const tPripad& p = std::get<1>(GetParam());
    db_ = std::make_unique<test::tTestDatabase>(Pripojeni());
    db_->Spust(kPriprava);
    // Units with many refused rows commit, so that both modes' staged rows can be compared.
    Konfigurace((aDavka > 0 ? "StagingBatch=" + std::to_string(aDavka) + "\r\n" : std::string()) +
                "MaxFailedRowsPercent=100");
    tSnimek s;
    bool dokonceno = false;
    s.Protokol = BezDelkyStazeni(Beh(&dokonceno, p.Ukoncit));
    EXPECT_TRUE(dokonceno);
    s.Staging = Radky(
        "SELECT Tabulka || ' ' || Zeme || ' ' || Kod || ' ' || Ico FROM StagingLog "
        "ORDER BY Tabulka, Zeme, Kod");
    s.Erp = Radky(
        "SELECT 'data ' || Zeme || ' ' || Ico || ' ' || IdZaznamu || ' ' || Semafor FROM "
        "CreditCheckData UNION ALL SELECT 'zanik ' || Zeme || ' ' || Ico FROM CreditCheckZanik "
        "ORDER BY 1");
    s.Info = Radky(
        "SELECT Zeme || ' ' || IIF(StazeniDat IS NULL, '-', 'd') || IIF(StazeniZaniklych IS "
        "NULL, '-', 'z') FROM CreditCheckInfo ORDER BY Zeme");
    return s;
  }
};

TEST_P(BatchedStagingTest, BatchedRunLeavesWhatTheRowByRowRunLeaves) {
  const tPripad& p = std::get<1>(GetParam());
  Sim({{"cz-active", std::to_string(p.CzAktivnich)},
       {"sk-defunct", "40"},
       {"cz-active-bad", p.CzAktivniSpatne},
       {"sk-defunct-bad", p.SkZanikleSpatne}});

  const tSnimek poRadcich = Importuj(1);
  // The case is what its name says: the row-by-row run reports it so.
  const auto zapis = std::find(poRadcich.Protokol.begin(), poRadcich.Protokol.end(),
                               "CZ Zápis dat do dočasné tabulky (aktivní subjekty)...");
  if (p.Ukoncit) {
    // Stopped before the run: no unit is downloaded, each writes the abort line.
    EXPECT_EQ(zapis, poRadcich.Protokol.end());
    EXPECT_EQ(std::count(poRadcich.Protokol.begin(), poRadcich.Protokol.end(),
                         "Chyba! Při zpracování došlo k chybě: Operace se nezdařila"),
              4);
  } else if (zapis == poRadcich.Protokol.end() || zapis + 1 == poRadcich.Protokol.end()) {
    ADD_FAILURE() << "no staging of the CZ active subjects";
  } else if (p.CzChyb >= 0) {
    EXPECT_EQ(*(zapis + 1), Format("- zápis dokončen. Počet zapsaných položek: %d, počet chyb: %d.",
                                   {p.CzAktivnich - p.CzChyb, p.CzChyb}));
  } else {
    EXPECT_NE((zapis + 1)->find("DATAICO10"), std::string::npos) << *(zapis + 1);
  }

  const tSnimek poDavkach = Importuj(p.Davka);
  EXPECT_EQ(poDavkach.Protokol, poRadcich.Protokol);
  EXPECT_EQ(poDavkach.Staging, poRadcich.Staging);
  EXPECT_EQ(poDavkach.Erp, poRadcich.Erp);
  EXPECT_EQ(poDavkach.Info, poRadcich.Info);
}

// Batches of 16: rows 1-16, 17-32, ..., 177-192, and the last one 193-200 (SK defunct: 1-16,
// 17-32, 33-40).
const tPripad kPripady[] = {
    {"FirstRowOfABatch", 16, "17,33,193", "17,33", 3},
    {"LastRowOfABatch", 16, "16,32,192,200", "16,32,40", 4},
    {"ElevenCrossingABatchEdge", 16, "10-20", "30-40", -1},
    {"TenThenAGoodOneAcrossAnEdge", 16, "12-21,23-32", "9-18", 20},
    {"TenGoodTenAgainAtTheEnd", 16, "181-190,192-200", "24-33,35-40", 19},
    {"EleventhIsTheFirstRowOfABatch", 16, "7-17", "1-11", -1},
    {"EleventhIsTheLastRowOfABatch", 16, "22-32", "6-16", -1},
    {"ElevenInTheLastShortBatch", 16, "190-200", "", -1},
    {"OneBatchLargerThanTheList", 400, "1-10,12,150-160", "1-10", -1},
    {"TerminationLeavesEveryUnitOut", 16, "3", "", 0, true},
    // The default batch (kVychoziStagingBatch = 256 rows: 1-256, 257-512, 513-600).
    {"DefaultBatchEdges", 0, "1,256,257,512,513,600", "16,17", 6, false, 600},
    {"DefaultBatchElevenAcrossAnEdge", 0, "250-260", "", -1, false, 600},
    {"DefaultBatchTermination", 0, "3", "", 0, true, 600},
};
static_assert(kVychoziStagingBatch == 256, "the DefaultBatch cases place their rows for 256");

std::string NazevPripadu(
    const ::testing::TestParamInfo<std::tuple<test::tPripojeni, tPripad>>& aInfo) {
  return std::string(test::NazevPripojeni(std::get<0>(aInfo.param))) + "_" +
         std::get<1>(aInfo.param).Nazev;
}

// Every case embedded; over TCP (where batching matters most) the ones that cross batch edges,
// the termination and the default batch.
INSTANTIATE_TEST_SUITE_P(, BatchedStagingTest,
                         ::testing::Combine(::testing::Values(test::tPripojeni::Embedded),
                                            ::testing::ValuesIn(kPripady)),
                         NazevPripadu);
INSTANTIATE_TEST_SUITE_P(Tcp, BatchedStagingTest,
                         ::testing::Combine(::testing::Values(test::tPripojeni::Tcp),
                                            ::testing::Values(kPripady[2], kPripady[3], kPripady[9],
                                                              kPripady[10], kPripady[11],
                                                              kPripady[12])),
                         NazevPripadu);

// ---------------------------------------------------------------------------------------------
// The batch loop on its own: one termination check per batch shows that every batch went to
// the server as one block.

class BatchLoopTest : public ::testing::TestWithParam<test::tPripojeni> {};

TEST_P(BatchLoopTest, EachBatchIsOneBlockAndTheEleventhFailureStopsTheBlockAtThatRow) {
  test::tTestDatabase db(GetParam());
  db.Spust(kPriprava);
  tCreditCheckDataPolozky seznam;
  for (int i = 1; i <= 50; ++i) {
    // Rows 30 to 40 are refused: the 11th of them (40) ends the loop.
    seznam.Add(
        {1000 + i, i >= 30 && i <= 40 ? "123456789012" : std::to_string(10000000 + i), i % 5});
  }
  TIBDatabase d;
  db.Pripoj(d);
  auto t = IbCreateTransaction(&d, false, false);
  t->SetActive(true);
  TIBSQL prikaz;
  prikaz.SetTransaction(t.get());
  prikaz.SetSQL(tAktivniSubjekty::kKontrakt.Staging);

  int kontrol = 0;
  std::string zprava;
  try {
    ZapisPoDavkach<tAktivniSubjekty>(*t, prikaz, seznam, 203, 8, [&](std::int32_t) {
      ++kontrol;
      return false;
    });
    ADD_FAILURE() << "the 11th failure in a row must end the loop";
  } catch (const tIBError& e) {
    zprava = e.what();
  }
  EXPECT_NE(zprava.find("DATAICO10"), std::string::npos) << zprava;
  // Batches 1-8, ..., 33-40 (stopped at row 40, which then failed alone): 4 checks after the
  // full batches 1-32, none after the row that threw.
  EXPECT_EQ(kontrol, 4);
  EXPECT_EQ(IbSelectInteger(*t, "SELECT COUNT(*) FROM CreditCheckDataTmp"), 29);
  EXPECT_EQ(IbSelectInteger(*t, "SELECT MAX(Kod) FROM CreditCheckDataTmp"), 29);
  // Nothing after the failing row stayed, from the block or otherwise.
  EXPECT_EQ(IbSelectInteger(*t, "SELECT COUNT(*) FROM StagingLog WHERE Kod > 29"), 0);

  // The unit ends with the failing row's own server message, word for word the one the row by
  // row loop gives (no trace of the block in it).
  t->RollbackRetaining();
  try {
    ZapisDoDocasneTabulky<tAktivniSubjekty>(prikaz, seznam, 203,
                                            [](std::int32_t) { return false; });
    ADD_FAILURE() << "the 11th failure in a row must end the row by row loop";
  } catch (const tIBError& e) {
    EXPECT_EQ(zprava, e.what());
  }
}

INSTANTIATE_TEST_SUITE_P(, BatchLoopTest,
                         ::testing::Values(test::tPripojeni::Embedded, test::tPripojeni::Tcp),
                         JmenoPripojeni);

}  // namespace
}  // namespace vendrel
