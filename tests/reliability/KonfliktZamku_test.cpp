// A lock conflict: another connection holds an uncommitted change of the Czech CreditCheckInfo
// row while a run imports. The run's transaction does not wait (nowait), so both Czech units
// fail at once with the server's message and are rolled back, the Slovak units commit, and the
// next run, after the other transaction has ended, imports the Czech lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "tests/e2e/ImportTestu.h"
#include "tests/reliability/SluzbaVProcesu.h"
#include "tests/service/DatabazeTestu.h"

namespace vendrel {
namespace {

class LockConflictTest : public tImportTest,
                         public ::testing::WithParamInterface<test::tPripojeni> {
 protected:
  test::tPripojeni Pripojeni() const override { return GetParam(); }
};

TEST_P(LockConflictTest, TheUnitFailsAtOnceTheOthersCommitAndTheNextRunRetriesIt) {
  db_->Spust(
      "INSERT INTO CreditCheckInfo (Zeme, StazeniDat, StazeniZaniklych) "
      "VALUES (203, '2020-01-01 08:00:00', '2020-01-01 09:00:00');");
  const std::string infoCz =
      "SELECT StazeniDat || ' ' || StazeniZaniklych FROM CreditCheckInfo WHERE Zeme = 203";
  const std::vector<std::string> predtim = Radky(infoCz);

  TIBDatabase jiny;
  db_->Pripoj(jiny);
  auto zamek = IbCreateTransaction(&jiny, false, false);
  zamek->SetActive(true);
  IbExecSql(*zamek, "UPDATE CreditCheckInfo SET StazeniDat = StazeniDat WHERE Zeme = 203");

  // A run that waited for the lock would never end while the change is held: the limit
  // below is for progress only, and the change is then undone so that the run can finish.
  std::atomic<bool> hotovo{false};
  bool dokonceno = false;
  std::vector<std::string> radky;
  std::thread beh([&] {
    radky = Beh(&dokonceno);
    hotovo = true;
  });
  const bool bezCekani = CekejNa([&] { return hotovo.load(); }, 120);
  if (!bezCekani) IbRollback(*zamek);
  beh.join();
  ASSERT_TRUE(bezCekani) << "the run waited for the other transaction";
  EXPECT_TRUE(dokonceno);

  // Both Czech units reach the download time, meet the held row and are rolled back.
  std::vector<std::string> chyby;
  for (const std::string& r : radky) {
    if (r.rfind(kChybaJednotky, 0) == 0) chyby.push_back(r);
  }
  ASSERT_EQ(chyby.size(), 2u) << ::testing::PrintToString(radky);
  for (const std::string& c : chyby) {
    EXPECT_EQ(c.rfind(kChybaJednotky + "deadlock\r\nupdate conflicts with concurrent update", 0),
              0u)
        << c;
  }
  EXPECT_EQ(PocetErp(kCzAktivni), 0);
  EXPECT_EQ(PocetErp(kCzZanikle), 0);
  EXPECT_EQ(PocetTmp(kCzAktivni), 0);
  EXPECT_EQ(PocetTmp(kCzZanikle), 0);
  EXPECT_EQ(Radky(infoCz), predtim);
  OverJednotku(kSkAktivni, true, 60);
  OverJednotku(kSkZanikle, true, 10);

  IbRollback(*zamek);
  zamek.reset();
  jiny.SetConnected(false);
  const std::vector<std::string> znovu = BezDelkyStazeni(Beh(&dokonceno));
  EXPECT_TRUE(dokonceno);
  EXPECT_EQ(PocetZaznamu(znovu, kChybaJednotky), 0u) << ::testing::PrintToString(znovu);
  EXPECT_EQ(PocetErp(kCzAktivni), 200);
  EXPECT_EQ(PocetErp(kCzZanikle), 20);
  EXPECT_NE(Radky(infoCz), predtim);
  EXPECT_EQ(std::count(znovu.begin(), znovu.end(), NeniTreba(kSkAktivni)), 1);
  EXPECT_EQ(std::count(znovu.begin(), znovu.end(), NeniTreba(kSkZanikle)), 1);
}

INSTANTIATE_TEST_SUITE_P(, LockConflictTest,
                         ::testing::Values(test::tPripojeni::Embedded, test::tPripojeni::Tcp),
                         JmenoPripojeni);

}  // namespace
}  // namespace vendrel
