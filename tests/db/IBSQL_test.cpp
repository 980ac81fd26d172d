/*
 * Tests TIBSQL statements run on the fixture's transaction fTr. They cover binding by name and by
 * position, conversion by the server, the Windows-1250 character set, the layer's misuse messages,
 * server errors, cursors, row counts and what ending the transaction does to a statement. Priprav
 * attaches a statement to fTr and sets its text. Chyba executes and returns the thrown message or
 * "no error". Radek reads a staged row back as one pipe-separated string with NULL as "-", so
 * whole rows are compared in a single check.
 */
#include "db/IBSQL.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/IBError.h"
#include "db/IBSupp.h"
#include "db/Kontrakt.h"
#include "tests/db/DbFixture.h"

namespace vendrel {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

class IBSQLTest : public tDbTest {
 protected:
  void Priprav(TIBSQL& aSql, const std::string& aText) {
    aSql.SetTransaction(fTr.get());
    aSql.SetSQL(aText);
  }

  std::string Chyba(TIBSQL& aSql) {
    try {
      aSql.ExecQuery();
    } catch (const tChyba& e) {
      return e.what();
    }
    return "no error";
  }

  // One staged row as the server stored it: "Kod|IdZaznamu|Ico|Semafor", NULL as "-".
  std::string Radek(int aKod) {
    TIBSQL s;
    Priprav(s, "SELECT Kod, IdZaznamu, Ico, Semafor FROM CreditCheckDataTmp WHERE Kod = :k");
    s.ParamByName("k").SetAsInteger(aKod);
    s.ExecQuery();
    // A row that is not there gives "none", which no real row text matches.
    if (s.Eof()) return "none";
    std::string v;
    for (int i = 0; i < s.FieldCount(); ++i) {
      if (i > 0) v += '|';
      v += s.Fields(i).IsNull() ? "-" : s.Fields(i).AsString();
    }
    return v;
  }
};

TEST_P(IBSQLTest, StagingInsertIsPreparedOnceAndExecutedWithEachRowsValues) {
  TIBSQL ins;
  // One statement serves all rows: the loop only rebinds parameters, and Prepared staying true
  // after each run shows the text is not prepared again.
  Priprav(ins, kontrakt::kStagingData);
  // Row 2 holds the int32 minimum, written as -2147483647 - 1 because 2147483648 does not fit an
  // int, and row 3 holds the maximum. Row 4's empty Ico comes back as empty text, not NULL.
  struct {
    std::int32_t Kod;
    std::int64_t IdZaznamu;
    const char* Ico;
    std::int32_t Semafor;
  } const radky[] = {
      {1, 9007199254740993LL, "12345678", 1},  // not representable as a double
      {2, -1, "87654321", -2147483647 - 1},
      {3, 0, "Ž-ščř 12", 2147483647},  // Windows-1250 letters
      {4, 42, "", 0},
  };
  for (const auto& r : radky) {
    ins.ParamByName("Zeme").SetAsInteger(203);
    ins.ParamByName("Kod").SetAsInteger(r.Kod);
    ins.ParamByName("IdZaznamu").SetAsInt64(r.IdZaznamu);
    ins.ParamByName("Ico").SetAsString(r.Ico);
    ins.ParamByName("Semafor").SetAsInteger(r.Semafor);
    ins.ExecQuery();
    EXPECT_EQ(ins.RowsAffected(), 1);
    EXPECT_TRUE(ins.Prepared());
  }
  EXPECT_EQ(Radek(1), "1|9007199254740993|12345678|1");
  EXPECT_EQ(Radek(2), "2|-1|87654321|-2147483648");
  EXPECT_EQ(Radek(3), "3|0|Ž-ščř 12|2147483647");
  EXPECT_EQ(Radek(4), "4|42||0");
}

TEST_P(IBSQLTest, NameUsedTwiceGetsTheSameValueAtBothMarkers) {
  TIBSQL ins;
  Priprav(ins,
          "INSERT INTO CreditCheckDataTmp (Zeme, Kod, IdZaznamu, Ico) VALUES (:x, :X, :x, :i)");
  // :x, :X and :x are one name in any letter case, so only two parameters exist. The count query
  // requires Zeme, Kod and IdZaznamu all to be 7, proving that one value reached all three
  // markers.
  EXPECT_EQ(ins.ParamCount(), 2);
  ins.ParamByName("x").SetAsInteger(7);
  ins.ParamByName("i").SetAsString("1");
  ins.ExecQuery();
  EXPECT_EQ(IbSelectInteger(*fTr,
                            "SELECT COUNT(*) FROM CreditCheckDataTmp "
                            "WHERE Zeme = 7 AND Kod = 7 AND IdZaznamu = 7"),
            1);
}

// A "?" written in the text is a marker of its own, bound by position; the named markers keep
// theirs, wherever the "?" stands.
TEST_P(IBSQLTest, PositionalMarkerKeepsItsPlaceBesideNamedOnes) {
  const struct {
    const char* Sql;
    int Pozice;  // the slot of the "?"
    const char* Radek;
  } pripady[] = {
      {"SELECT CAST(? AS INTEGER), CAST(:a AS INTEGER) FROM rdb$database", 0, "5|7"},
      {"SELECT CAST(:a AS INTEGER), CAST(? AS INTEGER), CAST(:a AS INTEGER) FROM rdb$database", 1,
       "7|5|7"},
      {"SELECT CAST(:a AS INTEGER), '?', CAST(? AS INTEGER) FROM rdb$database", 1, "7|?|5"},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.Sql);
    TIBSQL s;
    Priprav(s, p.Sql);
    EXPECT_EQ(s.ParamCount(), 2);
    s.ParamByName("a").SetAsInteger(7);
    // Params counts slots in order of first appearance, with the "?" as a slot of its own. In the
    // second case :a is slot 0 and "?" is slot 1. In the third, the '?' inside a string literal is
    // no marker, so the real "?" is again slot 1.
    s.Params(p.Pozice).SetAsInteger(5);
    s.ExecQuery();
    std::string radek;
    for (int i = 0; i < s.FieldCount(); ++i) {
      if (i > 0) radek += '|';
      radek += s.Fields(i).IsNull() ? "NULL" : s.Fields(i).AsString();
    }
    EXPECT_EQ(radek, p.Radek);
    s.Close();
  }
}

TEST_P(IBSQLTest, CharactersOutsideWindows1250ArriveAsQuestionMarks) {
  TIBSQL ins;
  Priprav(ins, "UPDATE Zeme SET Nazev = :n WHERE Kod = 203");
  // Č and € have Windows-1250 codes and come back intact. The two Japanese characters have none
  // and each comes back as "?".
  ins.ParamByName("n").SetAsString("Česko € 日本");
  ins.ExecQuery();
  TIBSQL s;
  Priprav(s, "SELECT Nazev FROM Zeme WHERE Kod = 203");
  s.ExecQuery();
  EXPECT_EQ(s.Fields(0).AsString(), "Česko € ??");
}

TEST_P(IBSQLTest, TextForAnotherTypeIsConvertedByTheServerAndEmptyTextIsNull) {
  TIBSQL ins;
  Priprav(ins,
          "INSERT INTO CreditCheckDataTmp (Zeme, Kod, IdZaznamu, Ico, Semafor) "
          "VALUES (1, :Kod, :Id, 'x', :Semafor)");
  // Text bound to INTEGER and BIGINT columns is converted by the server, and the empty text for
  // Semafor is stored as NULL.
  ins.ParamByName("Kod").SetAsString("5");
  ins.ParamByName("Id").SetAsString("123456789012");
  ins.ParamByName("Semafor").SetAsString("");
  ins.ExecQuery();
  // Parameters that were never set are NULL too.
  ins.ParamByName("Kod").SetAsInteger(6);
  // Bindings persist across executions, so the second row changes only Kod and clears Id. Row 6
  // comes back with Id and Semafor NULL.
  ins.ParamByName("Id").Clear();
  ins.ExecQuery();
  EXPECT_EQ(Radek(5), "5|123456789012|x|-");
  EXPECT_EQ(Radek(6), "6|-|x|-");
}

TEST_P(IBSQLTest, MisuseGivesTheLayersMessages) {
  TIBSQL s;
  Priprav(s, kontrakt::kStagingZanik);
  try {
    // An unknown name fails at lookup, before anything is executed.
    s.ParamByName("Neni");
    FAIL() << "unknown name accepted";
  } catch (const tChyba& e) {
    EXPECT_STREQ(e.what(), "Field \"Neni\" not found");
  }
  // Empty and whitespace-only texts are both refused with the same message.
  for (const char* text : {"", "  \r\n "}) {
    TIBSQL prazdny;
    Priprav(prazdny, text);
    EXPECT_EQ(Chyba(prazdny), "Empty query");
  }
  TIBSQL neuzavreny;
  // The open quote is reported by the layer with its own message, not by the server.
  Priprav(neuzavreny, "SELECT 'abc FROM Zeme WHERE Kod = :k");
  EXPECT_EQ(Chyba(neuzavreny), "Unterminated string in SQL text");
  // Statements that start or end a transaction are refused, and the statement is not left
  // prepared.
  for (const char* text : {"COMMIT", "ROLLBACK", "SET TRANSACTION"}) {
    TIBSQL rizeni;
    Priprav(rizeni, text);
    EXPECT_EQ(Chyba(rizeni), "Statements that start or end a transaction are not permitted");
    EXPECT_FALSE(rizeni.Prepared());
  }
  TIBSQL bezTransakce;
  // SetTransaction is never called, so Priprav is not used.
  bezTransakce.SetSQL("SELECT 1 FROM RDB$DATABASE");
  EXPECT_EQ(Chyba(bezTransakce), "Transaction not assigned");
}

TEST_P(IBSQLTest, ServerErrorLeavesTheStatementUsableAndTheTransactionActive) {
  TIBSQL ins;
  Priprav(ins, kontrakt::kStagingZanik);
  ins.ParamByName("Zeme").SetAsInteger(1);
  ins.ParamByName("Kod").SetAsInteger(1);
  ins.ParamByName("Ico").SetAsString(std::string(21, '1'));  // the column holds 20
  try {
    ins.ExecQuery();
    FAIL() << "too long a value accepted";
  } catch (const tIBError& e) {
    // The server's status lines are joined with CRLF, and the message ends without a full stop.
    EXPECT_STREQ(e.what(),
                 "Dynamic SQL Error\r\nSQL error code = -303\r\narithmetic exception, numeric "
                 "overflow, or string truncation\r\nstring right truncation\r\nexpected length "
                 "20, actual 21");
    EXPECT_EQ(e.SQLCode(), -303);
  }
  // fTr is still active after the error, and the same statement with only Ico rebound inserts the
  // row. The count of 1 shows the failed attempt stored nothing.
  EXPECT_TRUE(fTr->Active());
  ins.ParamByName("Ico").SetAsString("12345678");
  ins.ExecQuery();
  EXPECT_EQ(IbSelectInteger(*fTr, "SELECT COUNT(*) FROM CreditCheckZanikTmp"), 1);
}

TEST_P(IBSQLTest, SelectFetchesRowByRowAndKeepsCharBlanks) {
  TIBSQL s;
  // CHAR(3) keeps its trailing blank, so CZ reads as "CZ ". The ':x' inside quotes is returned as
  // text, not taken as a parameter.
  Priprav(s, "SELECT CAST(IsoZkratka AS CHAR(3)), Kod, ':x' FROM Zeme ORDER BY Kod");
  s.ExecQuery();
  std::vector<std::string> radky;
  while (!s.Eof()) {
    radky.push_back(s.Fields(0).AsString() + "/" + s.Fields(1).AsString() + s.Fields(2).AsString());
    s.Next();
  }
  EXPECT_THAT(radky, ::testing::ElementsAre("CZ /203:x", "DE /276:x", "SK /703:x"));
  // Executing again reopens the cursor at the first row.
  s.ExecQuery();
  EXPECT_EQ(s.Fields(1).AsInteger(), 203);
  // After Close, Eof reports true.
  s.Close();
  EXPECT_TRUE(s.Eof());
}

TEST_P(IBSQLTest, RowsAffectedCountsByTheStatementsKind) {
  // The three countries give 3 rows with Kod 1, then the first case adds 3 with Kod 2. The update
  // changes those 3, and the delete for Zeme 203 removes one row of each Kod, so 2. SELECT and
  // EXECUTE PROCEDURE report -1.
  IbExecSql(*fTr, "INSERT INTO CreditCheckZanikTmp (Zeme, Kod, Ico) SELECT Kod, 1, 'x' FROM Zeme");
  struct {
    const char* Sql;
    int Pocet;
  } const pripady[] = {
      {"INSERT INTO CreditCheckZanikTmp (Zeme, Kod, Ico) SELECT Kod, 2, 'y' FROM Zeme", 3},
      {"UPDATE CreditCheckZanikTmp SET Ico = 'z' WHERE Kod = 2", 3},
      {"DELETE FROM CreditCheckZanikTmp WHERE Zeme = 203", 2},
      {"SELECT * FROM CreditCheckZanikTmp", -1},
      {"EXECUTE PROCEDURE CreditCheckZanikImport(703)", -1},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.Sql);
    TIBSQL s;
    Priprav(s, p.Sql);
    EXPECT_EQ(s.RowsAffected(), -1);  // not prepared
    s.ExecQuery();
    EXPECT_EQ(s.RowsAffected(), p.Pocet);
  }
}

TEST_P(IBSQLTest, EndingTheTransactionClosesTheCursorButKeepsThePreparedStatement) {
  TIBSQL s;
  Priprav(s, "SELECT Kod FROM Zeme WHERE Kod > :k ORDER BY Kod");
  s.ParamByName("k").SetAsInteger(0);
  s.ExecQuery();
  EXPECT_TRUE(s.Open());
  // Commit closes the open cursor but keeps the statement prepared, so rebinding reuses it. With k
  // = 300 the first row is 703.
  fTr->Commit();
  EXPECT_FALSE(s.Open());
  EXPECT_TRUE(s.Prepared());
  s.ParamByName("k").SetAsInteger(300);
  s.ExecQuery();  // starts the transaction again (AllowAutoStart)
  EXPECT_EQ(s.Fields(0).AsInteger(), 703);
}

VENDREL_EMBEDDED_A_TCP(IBSQLTest);

}  // namespace
}  // namespace vendrel
