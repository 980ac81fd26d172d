/*
 * Tests the free helpers: IbConnect, IbCreateTransaction, the IbCommit and IbRollback routines,
 * IbSelectInteger, IbSelectDateTime, IbServerTime and IbExecSql. The first two tests need no
 * server. The rest use the fixture's attached fDb and transaction fTr. They check the parameter
 * lines each helper writes and that those lines behave as named. They also check how no row and
 * NULL read back, and that errors pass through without leaving a statement prepared.
 */
#include "db/IBSupp.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/IBError.h"
#include "db/IBSQL.h"
#include "tests/db/DbFixture.h"

namespace vendrel {
namespace {

using test::tPripojeni;
using test::tTestDatabase;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST(IBSupp, ConnectWithEmptyConnectionDoesNothing) {
  // A null database pointer makes IbConnect return without throwing.
  IbConnect(nullptr, "localhost:", "/x.fdb", "SYSDBA", "x", "");
}

TEST(IBSupp, CreateTransactionFillsTheFourParameterSets) {
  TIBDatabase db;
  struct {
    bool ReadOnly, Concurrency;
    std::vector<std::string> Radky;
  } const pripady[] = {
      {false, false, {"read_committed", "rec_version", "nowait"}},
      {true, false, {"read_committed", "rec_version", "nowait", "read"}},
      {false, true, {"concurrency", "nowait"}},
      {true, true, {"concurrency", "nowait", "read"}},
  };
  // Every set has nowait; concurrency replaces read_committed and rec_version, and read-only
  // appends "read". The transaction is only created, not started.
  for (const auto& p : pripady) {
    auto tr = IbCreateTransaction(&db, p.ReadOnly, p.Concurrency);
    EXPECT_THAT(tr->Params(), ElementsAreArray(p.Radky));
    EXPECT_EQ(tr->DefaultDatabase(), &db);
    EXPECT_FALSE(tr->Active());
  }
  // A null database falls back to the global IbDefaultDatabase. The global is reset to null
  // afterwards, so later tests do not inherit it.
  EXPECT_EQ(IbCreateTransaction(nullptr, false, false)->DefaultDatabase(), nullptr);
  IbDefaultDatabase = &db;
  EXPECT_EQ(IbCreateTransaction(nullptr, false, false)->DefaultDatabase(), &db);
  IbDefaultDatabase = nullptr;
}

class IBSuppTest : public tDbTest {};

TEST_P(IBSuppTest, ConnectConfiguresTheConnection) {
  // The connection name is the server prefix joined with the database path.
  EXPECT_EQ(fDb.DatabaseName(), fTestDb->Server() + fTestDb->Database());
}

TEST_P(IBSuppTest, ConnectSendsTheRoleOnlyWhenGiven) {
  fTestDb->Spust("CREATE ROLE VENDREL_ROLE; GRANT VENDREL_ROLE TO " + fTestDb->User() + ";");
  const std::string heslo = "password=" + fTestDb->Password();
  const std::string uzivatel = "user_name=" + fTestDb->User();
  struct {
    std::string Role;
    std::vector<std::string> Radky;
    std::string CurrentRole;
  } const pripady[] = {
      {"", {uzivatel, heslo, "lc_ctype=WIN1250"}, "NONE"},
      {"VENDREL_ROLE",
       {uzivatel, heslo, "lc_ctype=WIN1250", "sql_role_name=VENDREL_ROLE"},
       "VENDREL_ROLE"},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.Role);
    TIBDatabase db;
    // Dialect 1 and a stale line are set beforehand to show that IbConnect replaces the whole list
    // and sets dialect 3.
    db.SetSQLDialect(1);
    db.Params() = {"stale=line"};
    IbConnect(&db, fTestDb->Server(), fTestDb->Database(), fTestDb->User(), fTestDb->Password(),
              p.Role);
    EXPECT_THAT(db.Params(), ElementsAreArray(p.Radky));
    EXPECT_EQ(db.DatabaseName(), fTestDb->ConnectionString());
    EXPECT_FALSE(db.LoginPrompt());
    EXPECT_EQ(db.SQLDialect(), 3);
    auto tr = IbCreateTransaction(&db, true, false);
    TIBSQL role;
    role.SetTransaction(tr.get());
    role.SetSQL("SELECT TRIM(CURRENT_ROLE) FROM RDB$DATABASE");
    role.ExecQuery();
    EXPECT_EQ(role.Fields(0).AsString(), p.CurrentRole);
    // Connecting again detaches first.
    IbConnect(&db, fTestDb->Server(), fTestDb->Database(), fTestDb->User(), fTestDb->Password(),
              "");
    EXPECT_TRUE(db.Connected());
  }
}

TEST_P(IBSuppTest, ParameterSetsBehaveAsNamed) {
  TIBDatabase jine;
  // A second connection inserts and commits while tr, started first, counts before and after. Each
  // round uses its own Kod, as the first round's row stays committed.
  PripojDalsi(jine);
  auto zapis = IbCreateTransaction(&jine, false, false);

  for (const bool concurrency : {false, true}) {
    SCOPED_TRACE(concurrency);
    auto tr = IbCreateTransaction(&fDb, false, concurrency);
    tr->SetActive(true);
    const int pred = IbSelectInteger(*tr, "SELECT COUNT(*) FROM Zeme");
    zapis->SetActive(true);
    IbExecSql(*zapis, std::string("INSERT INTO Zeme (Kod, IsoZkratka) VALUES (") +
                          (concurrency ? "2" : "1") + ", 'XX')");
    IbCommit(*zapis);
    // read_committed sees the other connection's commit; concurrency keeps its snapshot.
    EXPECT_EQ(IbSelectInteger(*tr, "SELECT COUNT(*) FROM Zeme"), concurrency ? pred : pred + 1);
  }
  for (const bool concurrency : {false, true}) {
    auto tr = IbCreateTransaction(&fDb, true, concurrency);
    tr->SetActive(true);
    try {
      // Read-only mode refuses the write under both isolation levels with the server's text.
      IbExecSql(*tr, "DELETE FROM Zeme");
      ADD_FAILURE() << "read-only transaction wrote";
    } catch (const tIBError& e) {
      EXPECT_STREQ(e.what(), "attempted update during read-only transaction");
    }
  }
}

TEST_P(IBSuppTest, EndRoutinesActOnlyOnAnActiveTransaction) {
  auto tr = IbCreateTransaction(&fDb, false, false);
  // On an inactive transaction all four routines do nothing and throw nothing, unlike the
  // TIBTransaction methods they call.
  IbCommit(*tr);
  IbCommitRetaining(*tr);
  IbRollback(*tr);
  IbRollbackRetaining(*tr);
  EXPECT_FALSE(tr->Active());

  tr->SetActive(true);
  IbExecSql(*tr, "INSERT INTO Zeme (Kod, IsoZkratka) VALUES (1, 'XX')");
  IbCommitRetaining(*tr);
  EXPECT_TRUE(tr->Active());
  IbExecSql(*tr, "INSERT INTO Zeme (Kod, IsoZkratka) VALUES (2, 'XX')");
  IbRollbackRetaining(*tr);
  EXPECT_TRUE(tr->Active());
  IbRollback(*tr);
  EXPECT_FALSE(tr->Active());
  // Only Kod 1 survives: it was committed with a retaining commit, while Kod 2 was rolled back.
  EXPECT_EQ(IbSelectInteger(*fTr, "SELECT COUNT(*) FROM Zeme WHERE Kod IN (1, 2)"), 1);
  tr->SetActive(true);
  IbCommit(*tr);
  EXPECT_FALSE(tr->Active());
}

TEST_P(IBSuppTest, SelectIntegerReadsNoRowAndNullAsZero) {
  struct {
    const char* Sql;
    std::int32_t Hodnota;
    bool IsNull;
  } const pripady[] = {
      {"SELECT Kod FROM Zeme WHERE IsoZkratka = 'SK'", 703, false},
      {"SELECT Kod FROM Zeme WHERE IsoZkratka = 'XX'", 0, true},
      {"SELECT CAST(NULL AS INTEGER) FROM RDB$DATABASE", 0, true},
      {"SELECT Kod FROM Zeme ORDER BY Kod DESC", 703, false},  // only the first row
      {"SELECT CAST(-7 AS BIGINT) FROM RDB$DATABASE", -7, false},
      {"SELECT CAST(12.9 AS NUMERIC(9, 2)) FROM RDB$DATABASE", 12, false},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.Sql);
    // isNull starts as the opposite of the expected flag, so the check proves the routine wrote
    // it. No row and NULL both give 0, only the first of several rows is read, and 12.9 as NUMERIC
    // is cut to 12.
    bool isNull = !p.IsNull;
    EXPECT_EQ(IbSelectInteger(*fTr, p.Sql, isNull), p.Hodnota);
    EXPECT_EQ(isNull, p.IsNull);
    EXPECT_EQ(IbSelectInteger(*fTr, p.Sql), p.Hodnota);
  }
}

TEST_P(IBSuppTest, SelectDateTimeReadsWholeSecondsAndNoRowAsZero) {
  IbExecSql(*fTr,
            "INSERT INTO CreditCheckInfo (Zeme, StazeniDat) "
            "VALUES (203, '2024-02-29 13:45:56.789')");
  struct {
    const char* Sql;
    tDatumCas Hodnota;
    bool IsNull;
  } const pripady[] = {
      {"SELECT a.StazeniDat FROM CreditCheckInfo a WHERE (a.Zeme=203)",
       EncodeDateTime({2024, 2, 29, 13, 45, 56, 0}), false},
      {"SELECT a.StazeniZaniklych FROM CreditCheckInfo a WHERE (a.Zeme=203)", 0, true},
      {"SELECT a.StazeniDat FROM CreditCheckInfo a WHERE (a.Zeme=703)", 0, true},
      {"SELECT CAST('1999-12-31' AS DATE) FROM RDB$DATABASE", EncodeDateTime({1999, 12, 31}),
       false},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.Sql);
    bool isNull = !p.IsNull;
    // The stored .789 is dropped, leaving whole seconds, and a DATE equals EncodeDateTime with
    // only the date given.
    EXPECT_EQ(IbSelectDateTime(*fTr, p.Sql, isNull), p.Hodnota);
    EXPECT_EQ(isNull, p.IsNull);
    EXPECT_EQ(IbSelectDateTime(*fTr, p.Sql), p.Hodnota);
  }
  const tDatumCas ted = IbServerTime(*fTr);
  EXPECT_GT(ted, EncodeDateTime({2024, 1, 1}));
  // The server time is likewise read without its milliseconds.
  EXPECT_EQ(NaMilisekundy(ted) % 1000, 0);
}

TEST_P(IBSuppTest, ExecSqlSendsTheTextUnchangedAndCountsRows) {
  // Colons inside string literals are not taken as markers. The text reaches the server unchanged,
  // and the result is the row count: 3 updated, 1 deleted.
  EXPECT_EQ(IbExecSql(*fTr, "UPDATE Zeme SET Nazev = 'a:b :c' WHERE Kod > 0 AND Nazev <> ':x'"), 3);
  EXPECT_EQ(IbExecSql(*fTr, "DELETE FROM Zeme WHERE Nazev = 'a:b :c' AND Kod = 276"), 1);
  TIBSQL s;
  s.SetTransaction(fTr.get());
  s.SetSQL("SELECT Nazev FROM Zeme WHERE Kod = 203");
  s.ExecQuery();
  EXPECT_EQ(s.Fields(0).AsString(), "a:b :c");
}

TEST_P(IBSuppTest, ErrorsPassThroughAndReleaseTheStatement) {
  EXPECT_THROW(IbSelectInteger(*fTr, "SELECT Kod FROM Neni"), tIBError);
  // A text column read as a date-time throws a tChyba.
  EXPECT_THROW(IbSelectDateTime(*fTr, "SELECT Nazev FROM Zeme"), tChyba);  // not a date-time
  EXPECT_THROW(IbExecSql(*fTr, "DELETE FROM Neni"), tIBError);
  EXPECT_TRUE(fTr->Active());
  // Nothing is left prepared on the transaction: ending it meets no open cursor.
  fTr->Commit();
}

VENDREL_EMBEDDED_A_TCP(IBSuppTest);

}  // namespace
}  // namespace vendrel
