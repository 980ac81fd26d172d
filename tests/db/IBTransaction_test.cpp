/*
 * Tests TIBTransaction on the fixture's fDb and fTr. It covers errors for ending an inactive
 * transaction, auto start, retaining commit and rollback, rollback on destruction, a nowait lock
 * conflict, and the checks of parameter lines when starting. PocetVidenyJinde attaches a separate
 * connection with a read-only read_committed transaction. Its count of Kod 1 rows therefore shows
 * only what this connection has committed.
 */
#include "db/IBTransaction.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "db/IBError.h"
#include "db/IBSQL.h"
#include "db/IBSupp.h"
#include "tests/db/DbFixture.h"

namespace vendrel {
namespace {

using ::testing::EndsWith;
using ::testing::Not;
using ::testing::StartsWith;

class IBTransactionTest : public tDbTest {
 protected:
  // Rows of Zeme with Kod 1 as another connection sees them after its own commits.
  int PocetVidenyJinde() {
    TIBDatabase db;
    PripojDalsi(db);
    auto tr = IbCreateTransaction(&db, true, false);
    return IbSelectInteger(*tr, "SELECT COUNT(*) FROM Zeme WHERE Kod = 1");
  }
};

TEST_P(IBTransactionTest, EndingAnInactiveTransactionIsAnError) {
  auto tr = IbCreateTransaction(&fDb, false, false);
  // Each end method throws on an inactive transaction and leaves it inactive.
  const std::pair<const char*, std::function<void()>> operace[] = {
      {"Commit", [&] { tr->Commit(); }},
      {"Rollback", [&] { tr->Rollback(); }},
      {"CommitRetaining", [&] { tr->CommitRetaining(); }},
      {"RollbackRetaining", [&] { tr->RollbackRetaining(); }},
  };
  for (const auto& [nazev, volani] : operace) {
    SCOPED_TRACE(nazev);
    try {
      volani();
      ADD_FAILURE() << "no error";
    } catch (const tChyba& e) {
      EXPECT_STREQ(e.what(), "Transaction is not active");
    }
    EXPECT_FALSE(tr->Active());
  }
}

TEST_P(IBTransactionTest, StatementOnAnInactiveTransactionStartsItOnlyWhenAllowed) {
  auto tr = IbCreateTransaction(&fDb, false, false);
  // With auto start off, executing on an inactive transaction throws. Turned on, the same
  // execution starts it.
  tr->SetAllowAutoStart(false);
  TIBSQL sql;
  sql.SetTransaction(tr.get());
  sql.SetSQL("SELECT Kod FROM Zeme");
  try {
    sql.ExecQuery();
    ADD_FAILURE() << "no error";
  } catch (const tChyba& e) {
    EXPECT_STREQ(e.what(), "Transaction is not active");
  }
  EXPECT_FALSE(tr->Active());

  tr->SetAllowAutoStart(true);
  sql.ExecQuery();
  EXPECT_TRUE(tr->Active());
  EXPECT_FALSE(sql.Eof());
}

TEST_P(IBTransactionTest, RetainingOperationsKeepTheTransactionActive) {
  IbExecSql(*fTr, "INSERT INTO Zeme (Kod, IsoZkratka) VALUES (1, 'XX')");
  fTr->CommitRetaining();
  EXPECT_TRUE(fTr->Active());
  // The other connection sees the committed row while fTr stays active.
  EXPECT_EQ(PocetVidenyJinde(), 1);

  IbExecSql(*fTr, "DELETE FROM Zeme WHERE Kod = 1");
  // RollbackRetaining undoes only the delete made since the retaining commit, so the row is still
  // counted.
  fTr->RollbackRetaining();
  EXPECT_TRUE(fTr->Active());
  EXPECT_EQ(IbSelectInteger(*fTr, "SELECT COUNT(*) FROM Zeme WHERE Kod = 1"), 1);

  fTr->Commit();
  EXPECT_FALSE(fTr->Active());
}

TEST_P(IBTransactionTest, DestroyingAnActiveTransactionRollsItBack) {
  {
    // tr is destroyed while active at the end of the block, and the other connection must see no
    // row.
    auto tr = IbCreateTransaction(&fDb, false, false);
    tr->SetActive(true);
    IbExecSql(*tr, "INSERT INTO Zeme (Kod, IsoZkratka) VALUES (1, 'XX')");
  }
  EXPECT_EQ(PocetVidenyJinde(), 0);
}

TEST_P(IBTransactionTest, LockConflictUnderNowaitFailsAtOnceWithTheServersMessage) {
  // fTr holds an uncommitted update of row 203. The second connection's update of that row
  // therefore conflicts and, under nowait, fails at once instead of waiting.
  IbExecSql(*fTr, "UPDATE Zeme SET Nazev = 'A' WHERE Kod = 203");

  TIBDatabase druhe;
  PripojDalsi(druhe);
  auto tr = IbCreateTransaction(&druhe, false, false);
  tr->SetActive(true);
  try {
    IbExecSql(*tr, "UPDATE Zeme SET Nazev = 'B' WHERE Kod = 203");
    FAIL() << "no lock conflict";
  } catch (const tIBError& e) {
    const std::string zprava = e.what();
    // Firebird 3 reports a conflicting update of a row as a deadlock, one line per entry.
    EXPECT_THAT(zprava, StartsWith("deadlock\r\nupdate conflicts with concurrent update\r\n"
                                   "concurrent transaction number is "));
    EXPECT_THAT(zprava, Not(EndsWith(".")));
    EXPECT_EQ(e.IBErrorCode(), isc_deadlock);
    EXPECT_EQ(e.SQLCode(), -913);
  }
  // A failed statement leaves the transaction active; the caller decides.
  EXPECT_TRUE(tr->Active());
  tr->Rollback();
}

TEST_P(IBTransactionTest, ParameterLinesAreCheckedWhenStarting) {
  TIBTransaction tr;
  // Lines may carry the isc_tpb_ prefix, spaces and upper case, and an empty line is accepted.
  // Only the unknown line is refused, and only after a database is set, since that check comes
  // first.
  tr.Params() = {"read_committed", "isc_tpb_rec_version", " NOWAIT ", "", "no_such_thing"};
  try {
    tr.StartTransaction();
    FAIL() << "no error without a database";
  } catch (const tChyba& e) {
    EXPECT_STREQ(e.what(), "No database assigned to the transaction");
  }
  tr.SetDefaultDatabase(&fDb);
  try {
    tr.StartTransaction();
    FAIL() << "unknown line accepted";
  } catch (const tChyba& e) {
    EXPECT_STREQ(e.what(), "Unknown transaction parameter \"no_such_thing\"");
  }
  // Without the unknown line the start succeeds, and while active the database cannot be changed.
  tr.Params().pop_back();
  tr.StartTransaction();
  EXPECT_TRUE(tr.Active());
  EXPECT_THROW(tr.SetDefaultDatabase(nullptr), tChyba);
}

VENDREL_EMBEDDED_A_TCP(IBTransactionTest);

}  // namespace
}  // namespace vendrel
