/*
 * Exercises TIBDatabase attach and detach against a test database reached through the tDbTest
 * fixture. The fixture's fDb, fTr and fTestDb serve as an attached connection, its transaction and
 * the connection details. The tests cover dialect, a failed attach that leaves the object detached
 * and reusable, when a role is sent, rollback on detach, and objects that outlive their
 * connection. They also cover parameter buffer errors and refusal to reconfigure while attached.
 * ChybaPripojeni turns an attach into a message string, so exact texts can be compared. A second
 * fixture asks for a dialect 1 database, and two plain tests cover an absent client library and a
 * wrong password over TCP.
 */
#include "db/IBDatabase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "db/FbKlient.h"
#include "db/IBError.h"
#include "db/IBSQL.h"
#include "db/IBSupp.h"
#include "tests/db/DbFixture.h"

namespace vendrel {
namespace {

using test::tPripojeni;
using test::tTestDatabase;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Returns the text of the tChyba the attach throws, or "no error" when it succeeds. A successful
// attach is left attached.
std::string ChybaPripojeni(TIBDatabase& aDb) {
  try {
    aDb.SetConnected(true);
  } catch (const tChyba& e) {
    return e.what();
  }
  return "no error";
}

class IBDatabaseTest : public tDbTest {};

TEST_P(IBDatabaseTest, AttachesInDialect3) {
  EXPECT_TRUE(fDb.Connected());
  EXPECT_EQ(fDb.SQLDialect(), 3);
  EXPECT_EQ(fDb.DatabaseName(), fTestDb->ConnectionString());
}

TEST_P(IBDatabaseTest, FailedAttachLeavesTheConnectionDetachedAndReusable) {
  TIBDatabase db;
  // The name is the real file with ".missing" appended, so the server is reachable but the file is
  // not, and the error text is expected to name that path.
  db.SetDatabaseName(fTestDb->Server() + fTestDb->Database() + ".missing");
  db.Params() = {"user_name=" + fTestDb->User(), "password=" + fTestDb->Password()};
  try {
    db.SetConnected(true);
    FAIL() << "attached to a missing file";
  } catch (const tIBError& e) {
    EXPECT_THAT(e.what(), HasSubstr(".missing"));
    // The server's text is passed on without a trailing full stop, and the engine code is kept
    // alongside it.
    EXPECT_THAT(e.what(), Not(EndsWith(".")));
    EXPECT_NE(e.IBErrorCode(), 0);
  }
  // Renaming is refused while attached, so the rename and second attach succeeding show that the
  // failed attach left the object fully detached.
  EXPECT_FALSE(db.Connected());
  db.SetDatabaseName(fTestDb->ConnectionString());
  db.SetConnected(true);
  EXPECT_TRUE(db.Connected());
}

TEST_P(IBDatabaseTest, RoleIsSentOnlyWhenGiven) {
  fTestDb->Spust("CREATE ROLE VENDREL_ROLE; GRANT VENDREL_ROLE TO " + fTestDb->User() + ";");
  // An empty role must send nothing, so the server reports NONE. A named role must be the one
  // CURRENT_ROLE returns, with TRIM making the comparison independent of padding.
  for (const std::string role : {"", "VENDREL_ROLE"}) {
    SCOPED_TRACE(role);
    TIBDatabase db;
    fTestDb->Pripoj(db, role);
    auto tr = IbCreateTransaction(&db, true, false);
    TIBSQL dotaz;
    dotaz.SetTransaction(tr.get());
    dotaz.SetSQL("SELECT TRIM(CURRENT_ROLE) FROM RDB$DATABASE");
    dotaz.ExecQuery();
    EXPECT_EQ(dotaz.Fields(0).AsString(), role.empty() ? "NONE" : role);
  }
}

TEST_P(IBDatabaseTest, DetachRollsBackWhatWasNotCommitted) {
  // The row is inserted in fTr and never committed. Detaching with fTr active must end it, and a
  // fresh transaction after reattaching must count no such row.
  IbExecSql(*fTr, "INSERT INTO Zeme (Kod, IsoZkratka) VALUES (1, 'XX')");
  fDb.SetConnected(false);
  EXPECT_FALSE(fTr->Active());
  fDb.SetConnected(true);
  auto tr = IbCreateTransaction(&fDb, true, false);
  EXPECT_EQ(IbSelectInteger(*tr, "SELECT COUNT(*) FROM Zeme WHERE Kod = 1"), 0);
}

TEST_P(IBDatabaseTest, ObjectsMayOutliveTheirConnectionAndTransaction) {
  auto sql = std::make_unique<TIBSQL>();
  auto tr = std::make_unique<TIBTransaction>();
  {
    TIBDatabase db;
    fTestDb->Pripoj(db);
    tr->SetDefaultDatabase(&db);
    tr->StartTransaction();
    sql->SetTransaction(tr.get());
    sql->SetSQL("SELECT Kod FROM Zeme");
    sql->ExecQuery();
    EXPECT_FALSE(sql->Eof());
  }  // detaches with a transaction active and a cursor open
  // Destroying the database ends the transaction, unprepares the statement and clears the
  // transaction's database link, so nothing still points at the destroyed db.
  EXPECT_FALSE(tr->Active());
  EXPECT_FALSE(sql->Prepared());
  EXPECT_EQ(tr->DefaultDatabase(), nullptr);
  // Executing now throws a tChyba. After the transaction is destroyed the statement's link to it
  // is cleared, and executing throws again.
  EXPECT_THROW(sql->ExecQuery(), tChyba);
  tr.reset();
  EXPECT_EQ(sql->Transaction(), nullptr);
  EXPECT_THROW(sql->ExecQuery(), tChyba);
}

TEST_P(IBDatabaseTest, ParameterBufferErrorsAreClearAndNothingIsAttached) {
  TIBDatabase db;
  db.SetDatabaseName(fTestDb->ConnectionString());
  // 256 bytes is one over the limit the message names, so the length check refuses the line and
  // nothing is attached.
  db.Params() = {"user_name=" + std::string(256, 'u')};
  EXPECT_EQ(ChybaPripojeni(db), "Value of database parameter user_name is longer than 255 bytes");
  db.Params() = {"isc_dpb_num_buffers=100"};
  // The message shows the name without its isc_dpb_ prefix, so the prefix is removed before
  // lookup, and num_buffers is among the refused names.
  EXPECT_EQ(ChybaPripojeni(db), "Unknown database parameter \"num_buffers\"");
  EXPECT_FALSE(db.Connected());
}

TEST_P(IBDatabaseTest, ConnectionCannotBeReconfiguredWhileAttached) {
  // Both setters throw while attached, and the name read back afterwards is unchanged.
  EXPECT_THROW(fDb.SetDatabaseName("x"), tChyba);
  EXPECT_THROW(fDb.SetSQLDialect(1), tChyba);
  EXPECT_EQ(fDb.DatabaseName(), fTestDb->ConnectionString());
}

VENDREL_EMBEDDED_A_TCP(IBDatabaseTest);

class IBDatabaseDialekt1Test : public tDbTest {
 protected:
  // Asks the fixture for a dialect 1 database without the schema, so this test creates its own
  // table.
  test::tTestDatabase::tVolby Volby() const override { return {.Dialekt = 1, .Schema = false}; }
};

TEST_P(IBDatabaseDialekt1Test, WorksInTheDatabasesDialectWithoutAMessage) {
  EXPECT_EQ(fDb.SQLDialect(), 1);
  // Dialect 1 reads a double-quoted text as a string; dialect 3 would take it for a column.
  TIBSQL dotaz;
  dotaz.SetTransaction(fTr.get());
  dotaz.SetSQL("SELECT \"abc\" FROM RDB$DATABASE");
  dotaz.ExecQuery();
  EXPECT_EQ(dotaz.Fields(0).AsString(), "abc");

  IbExecSql(*fTr, "CREATE TABLE T (Zeme INTEGER, Ico VARCHAR(10), Kdy TIMESTAMP)");
  // The new table is committed before the insert uses it, and fTr stays active for that insert.
  fTr->CommitRetaining();
  TIBSQL vloz;
  vloz.SetTransaction(fTr.get());
  // The quoted marker :"zeme" and the plain :Ico are both found by ParamByName in another letter
  // case. The server turns 'now' into the current timestamp, which is checked as greater than
  // zero.
  vloz.SetSQL("INSERT INTO T (Zeme, Ico, Kdy) VALUES (:\"zeme\", :Ico, 'now')");
  vloz.ParamByName("ZEME").SetAsInteger(7);
  vloz.ParamByName("ico").SetAsString("123");
  vloz.ExecQuery();
  EXPECT_EQ(IbSelectInteger(*fTr, "SELECT Zeme FROM T WHERE Ico = '123'"), 7);
  EXPECT_GT(IbSelectDateTime(*fTr, "SELECT Kdy FROM T"), 0);
}

VENDREL_EMBEDDED_A_TCP(IBDatabaseDialekt1Test);

// In a process of its own (a death test re-executes the program), which has not loaded the
// client library yet.
TEST(IBDatabaseKlient, MissingClientLibraryFailsTheAttachAndALaterAttachTriesAgain) {
  // The child reports only through its exit code: 0 when the message, the detached state, the
  // database error on retry and the final detached state all hold.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TIBDatabase db;
        db.SetDatabaseName("localhost:/nonexistent/never-opened.fdb");
        NastavSouborFbKlienta("libvendrel-no-such-client.so.2");
        const bool zprava =
            ChybaPripojeni(db) ==
            "InterBase library libvendrel-no-such-client.so.2 not found in the path. Please "
            "install InterBase to use this functionality";
        const bool odpojena = !db.Connected();
        // With the real library the attach reaches the server's remote protocol: whatever
        // the server answers (no such file, no login, not running) is a database error.
        NastavSouborFbKlienta(kSouborFbKlienta);
        bool dbChyba = false;
        try {
          // kSouborFbKlienta restores the real library, so this second attempt loads it rather
          // than repeating the earlier failure.
          db.SetConnected(true);
        } catch (const tIBError&) {
          dbChyba = true;
        }
        std::exit(zprava && odpojena && dbChyba && !db.Connected() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(IBDatabaseTcp, WrongPasswordGivesTheServersMessageWithoutFinalFullStop) {
  // TCP without the schema, since only the login is checked.
  tTestDatabase testDb(tPripojeni::Tcp, {.Dialekt = 3, .Schema = false});
  TIBDatabase db;
  try {
    // The appended x makes the password wrong, and the empty last argument is the role.
    IbConnect(&db, testDb.Server(), testDb.Database(), testDb.User(), testDb.Password() + "x", "");
    FAIL() << "attached with a wrong password";
  } catch (const tIBError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Your user name and password are not defined. Ask your database administrator to "
              "set up a Firebird login");
    // isc_login is the engine code kept with the text, which has lost its final full stop.
    EXPECT_EQ(e.IBErrorCode(), isc_login);
  }
  EXPECT_FALSE(db.Connected());
}

}  // namespace
}  // namespace vendrel
