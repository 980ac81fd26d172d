// The sample ERP schema's import procedures: the merge rule documented in
// db/sample/erp-schema.sql, step by step on one country's register.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/IBSQL.h"
#include "db/IBStoredProc.h"
#include "db/IBSupp.h"
#include "db/Kontrakt.h"
#include "tests/db/DbFixture.h"

namespace vendrel {
namespace {

// One staged row; IdZaznamu and Semafor are not bound when a defunct-subject list is staged.
struct tPolozka {
  std::string Ico;
  std::int64_t IdZaznamu;
  std::int32_t Semafor;
};

// Mirrors the procedure's output parameters; SmazanoVse is "y" when the whole register was deleted
// before adding.
struct tVysledek {
  std::string SmazanoVse;
  int CelkovyPocet, SmazanoStare, PonechanoStejne, PridanoNove;
  bool operator==(const tVysledek&) const = default;
};

// Lets gtest print both values when an EXPECT_EQ on tVysledek fails.
void PrintTo(const tVysledek& v, std::ostream* os) {
  *os << "{" << v.SmazanoVse << ", " << v.CelkovyPocet << ", " << v.SmazanoStare << ", "
      << v.PonechanoStejne << ", " << v.PridanoNove << "}";
}

class ErpSchemaTest : public tDbTest {
 protected:
  // Stages each row with Kod numbered 1, 2, … in list order, runs the matching procedure for one
  // country (203 by default) and commits retaining.
  tVysledek Importuj(const std::vector<tPolozka>& aPolozky, bool aZanik, int aZeme = 203) {
    TIBSQL ins;
    ins.SetTransaction(fTr.get());
    ins.SetSQL(aZanik ? kontrakt::kStagingZanik : kontrakt::kStagingData);
    int kod = 0;
    for (const tPolozka& p : aPolozky) {
      ins.ParamByName("Zeme").SetAsInteger(aZeme);
      ins.ParamByName("Kod").SetAsInteger(++kod);
      ins.ParamByName("Ico").SetAsString(p.Ico);
      if (!aZanik) {
        ins.ParamByName("IdZaznamu").SetAsInt64(p.IdZaznamu);
        ins.ParamByName("Semafor").SetAsInteger(p.Semafor);
      }
      ins.ExecQuery();
    }
    TIBStoredProc proc;
    proc.SetTransaction(fTr.get());
    proc.SetStoredProcName(aZanik ? kontrakt::kProceduraZanik : kontrakt::kProceduraData);
    proc.ParamByName("aZeme").SetAsInteger(aZeme);
    proc.ExecProc();
    // Commit retaining keeps fTr active for the next step, and the output parameters are still
    // read from proc afterwards.
    IbCommitRetaining(*fTr);
    return {proc.ParamByName("SmazanoVse").AsString(), proc.ParamByName("CelkovyPocet").AsInteger(),
            proc.ParamByName("SmazanoStare").AsInteger(),
            proc.ParamByName("PonechanoStejne").AsInteger(),
            proc.ParamByName("PridanoNove").AsInteger()};
  }

  // The country's register as "ICO:IdZaznamu:Semafor" (ICO alone for defunct subjects).
  std::vector<std::string> Registr(bool aZanik, int aZeme = 203) {
    TIBSQL s;
    s.SetTransaction(fTr.get());
    // Ordering by Ico makes the comparison with the expected list deterministic; concatenation
    // yields e.g. "111:1:1".
    s.SetSQL(aZanik ? "SELECT Ico FROM CreditCheckZanik WHERE Zeme = :z ORDER BY Ico"
                    : "SELECT Ico || ':' || IdZaznamu || ':' || Semafor FROM CreditCheckData "
                      "WHERE Zeme = :z ORDER BY Ico");
    s.ParamByName("z").SetAsInteger(aZeme);
    std::vector<std::string> v;
    for (s.ExecQuery(); !s.Eof(); s.Next()) v.push_back(s.Fields(0).AsString());
    return v;
  }

  int Pocet(const std::string& aSql) { return IbSelectInteger(*fTr, aSql); }
};

// The steps run in order on one register. Step 2 keeps 111 and 222; it removes the old 333 and 444
// (2) and adds the new 333 and 555 (2). Step 4 leaves only 111:1:1 unchanged of four rows, so all
// four are deleted and three added. In step 5 the second 111 row (111:1:3) replaces the first; 222
// and 666 stay unchanged.
TEST_P(ErpSchemaTest, ActiveSubjectsAreMergedOrReplacedWholesale) {
  struct {
    const char* Krok;
    std::vector<tPolozka> Seznam;
    tVysledek Vysledek;
    std::vector<std::string> Registr;
  } const kroky[] = {
      {"first list into an empty register",
       {{"111", 1, 1}, {"222", 2, 2}, {"333", 3, 3}, {"444", 4, 1}},
       {"n", 4, 0, 0, 4},
       {"111:1:1", "222:2:2", "333:3:3", "444:4:1"}},
      {"half unchanged: merge; a changed row is removed and added",
       {{"111", 1, 1}, {"222", 2, 2}, {"333", 3, 9}, {"555", 5, 0}},
       {"n", 4, 2, 2, 2},
       {"111:1:1", "222:2:2", "333:3:9", "555:5:0"}},
      {"an empty list changes nothing",
       {},
       {"n", 0, 0, 4, 0},
       {"111:1:1", "222:2:2", "333:3:9", "555:5:0"}},
      {"fewer than half unchanged: everything deleted first",
       {{"111", 1, 1}, {"222", 7, 2}, {"666", 6, 3}},
       {"y", 3, 4, 0, 3},
       {"111:1:1", "222:7:2", "666:6:3"}},
      {"the last staged row of an ICO counts",
       {{"111", 1, 1}, {"222", 7, 2}, {"666", 6, 3}, {"111", 1, 3}},
       {"n", 4, 1, 2, 1},
       {"111:1:3", "222:7:2", "666:6:3"}},
  };
  for (const auto& k : kroky) {
    SCOPED_TRACE(k.Krok);
    EXPECT_EQ(Importuj(k.Seznam, false), k.Vysledek);
    EXPECT_THAT(Registr(false), ::testing::ElementsAreArray(k.Registr));
    // Each import empties the staging table.
    EXPECT_EQ(Pocet("SELECT COUNT(*) FROM CreditCheckDataTmp"), 0);
  }
}

// Second list keeps 1 and 2, drops 3 and adds 4. The third list matches none of the three rows, so
// all three are deleted and two added.
TEST_P(ErpSchemaTest, DefunctSubjectsFollowTheSameRule) {
  EXPECT_EQ(Importuj({{"1", 0, 0}, {"2", 0, 0}, {"3", 0, 0}}, true), (tVysledek{"n", 3, 0, 0, 3}));
  EXPECT_EQ(Importuj({{"1", 0, 0}, {"2", 0, 0}, {"4", 0, 0}}, true), (tVysledek{"n", 3, 1, 2, 1}));
  EXPECT_EQ(Importuj({{"7", 0, 0}, {"8", 0, 0}}, true), (tVysledek{"y", 2, 3, 0, 2}));
  EXPECT_THAT(Registr(true), ::testing::ElementsAre("7", "8"));
  EXPECT_EQ(Pocet("SELECT COUNT(*) FROM CreditCheckZanikTmp"), 0);
}

// A staged row for country 703 is left pending; importing for 203 touches neither the 703 register
// nor that staging row.
TEST_P(ErpSchemaTest, OtherCountriesAreLeftAlone) {
  Importuj({{"111", 1, 1}}, false, 703);
  TIBSQL ins;
  ins.SetTransaction(fTr.get());
  ins.SetSQL(kontrakt::kStagingData);
  ins.ParamByName("Zeme").SetAsInteger(703);
  ins.ParamByName("Kod").SetAsInteger(1);
  ins.ParamByName("Ico").SetAsString("999");
  ins.ExecQuery();
  EXPECT_EQ(Importuj({{"222", 2, 2}}, false, 203), (tVysledek{"n", 1, 0, 0, 1}));
  EXPECT_THAT(Registr(false, 703), ::testing::ElementsAre("111:1:1"));
  EXPECT_EQ(Pocet("SELECT COUNT(*) FROM CreditCheckDataTmp WHERE Zeme = 703"), 1);
}

// Every test in the suite runs twice, against an embedded connection and over TCP.
VENDREL_EMBEDDED_A_TCP(ErpSchemaTest);

}  // namespace
}  // namespace vendrel
