/*
 * Tests TIBStoredProc against procedures that SetUp creates from kProcedury in each test's
 * database. Setting a name and a transaction builds an Execute Procedure text from the procedure's
 * input list, which SQL() shows. ParamByName then reaches the inputs and, after ExecProc, the
 * outputs, in any letter case. Further tests cover output types and NULLs, repeated calls, reading
 * outputs after the transaction ended, an unset input, quoting, a hostile name, misuse messages
 * and the text of a raised exception.
 */
#include "db/IBStoredProc.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/IBError.h"
#include "db/IBSupp.h"
#include "tests/db/DbFixture.h"

namespace vendrel {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// The script creates an exception with Czech text and five procedures. One returns several types,
// NULLs and a value above int32. One takes two inputs and inserts a row that shows whether it ran.
// One has quoted lower-case names, one of them VALUE. One takes no inputs, and one raises the
// exception.
constexpr const char* kProcedury = R"(
CREATE EXCEPTION E_ERP 'Chyba v ERP: žluťoučký kůň.';
SET TERM ^ ;
CREATE PROCEDURE P_VYSTUPY (aZeme INTEGER)
RETURNS (SmazanoVse CHAR(3), Cislo INTEGER, Prazdne INTEGER, Text VARCHAR(10), Velke BIGINT)
AS BEGIN
  SmazanoVse = 'y'; Cislo = aZeme * 2; Prazdne = NULL; Text = NULL; Velke = 5000000000;
END^
CREATE PROCEDURE P_DVA_VSTUPY (aZeme INTEGER, aNavic INTEGER) RETURNS (Vysledek INTEGER)
AS BEGIN
  INSERT INTO Zeme (Kod, IsoZkratka) VALUES (999, 'XX');
  Vysledek = aZeme;
END^
CREATE PROCEDURE "MalaPismena" ("aZeme" INTEGER, "VALUE" INTEGER) RETURNS ("vysledek" INTEGER)
AS BEGIN
  "vysledek" = "aZeme" + "VALUE";
END^
CREATE PROCEDURE P_BEZ_VSTUPU RETURNS (Pocet INTEGER)
AS BEGIN
  SELECT COUNT(*) FROM Zeme INTO :Pocet;
END^
CREATE PROCEDURE P_CHYBA RETURNS (X INTEGER)
AS BEGIN
  EXCEPTION E_ERP;
END^
SET TERM ; ^
)";

class IBStoredProcTest : public tDbTest {
 protected:
  void SetUp() override {
    // The base SetUp runs first because fTestDb is used right after it.
    tDbTest::SetUp();
    fTestDb->Spust(kProcedury);
  }

  void Nastav(TIBStoredProc& aProc, const std::string& aNazev) {
    aProc.SetTransaction(fTr.get());
    aProc.SetStoredProcName(aNazev);
  }

  std::string Chyba(TIBStoredProc& aProc) {
    try {
      aProc.ExecProc();
    } catch (const tChyba& e) {
      return e.what();
    }
    return "no error";
  }
};

TEST_P(IBStoredProcTest, OutputsAreReadByNameAfterTheCall) {
  TIBStoredProc p;
  Nastav(p, "P_VYSTUPY");
  // Only inputs appear in the call text, as upper-cased markers.
  EXPECT_EQ(p.SQL(), "Execute Procedure P_VYSTUPY(:AZEME)");
  p.ParamByName("aZeme").SetAsInteger(21);
  p.ExecProc();
  EXPECT_EQ(p.ParamByName("SmazanoVse").AsString(), "y  ");  // CHAR(3) keeps its blanks
  EXPECT_EQ(p.ParamByName("cislo").AsInteger(), 42);
  // A NULL INTEGER reads as 0 through AsInteger, so IsNull is needed to tell it apart. A NULL
  // VARCHAR reads as empty text.
  EXPECT_EQ(p.ParamByName("PRAZDNE").AsInteger(), 0);
  EXPECT_TRUE(p.ParamByName("Prazdne").IsNull());
  EXPECT_EQ(p.ParamByName("Text").AsString(), "");
  EXPECT_EQ(p.ParamByName("Velke").AsInt64(), 5000000000);
  // 5000000000 is beyond int32, so AsInteger throws while AsInt64 returns it.
  EXPECT_THROW(p.ParamByName("Velke").AsInteger(), tChyba);
  try {
    p.ParamByName("Neni");
    FAIL() << "unknown parameter found";
  } catch (const tChyba& e) {
    EXPECT_STREQ(e.what(), "Parameter 'Neni' not found");
  }
  // The call can be made again with new inputs.
  p.ParamByName("aZeme").SetAsInteger(5);
  p.ExecProc();
  EXPECT_EQ(p.ParamByName("Cislo").AsInteger(), 10);
}

// One call, one prepare: reading the outputs after ExecProc leaves no statement open on the
// server and needs no transaction, so they stay readable after the unit's transaction ended.
TEST_P(IBStoredProcTest, OutputsAreReadWithoutPreparingAgain) {
  // With auto start off, any read of the outputs that needed the transaction would throw after the
  // commit instead of starting it again.
  fTr->SetAllowAutoStart(false);
  TIBStoredProc p;
  Nastav(p, "P_VYSTUPY");
  p.ParamByName("aZeme").SetAsInteger(21);
  p.ExecProc();
  fTr->Commit();
  EXPECT_EQ(p.ParamByName("Cislo").AsInteger(), 42);
  EXPECT_EQ(p.ParamByName("SmazanoVse").AsString(), "y  ");
  EXPECT_FALSE(fTr->Active());

  fTr->StartTransaction();
  p.ParamByName("aZeme").SetAsInteger(5);
  p.ExecProc();
  EXPECT_EQ(p.ParamByName("Cislo").AsInteger(), 10);
  EXPECT_EQ(p.ParamByName("Velke").AsInt64(), 5000000000);
  // The statements of this connection on the server: only the counting query itself. A fresh
  // transaction, as the monitoring snapshot lasts as long as the transaction that took it.
  auto jina = IbCreateTransaction(&fDb, true, false);
  EXPECT_EQ(IbSelectInteger(*jina,
                            "SELECT COUNT(*) FROM MON$STATEMENTS "
                            "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"),
            1);
}

TEST_P(IBStoredProcTest, ExtraInputFailsBeforeAnythingRuns) {
  TIBStoredProc p;
  Nastav(p, "P_DVA_VSTUPY");
  EXPECT_EQ(p.SQL(), "Execute Procedure P_DVA_VSTUPY(:AZEME, :ANAVIC)");
  p.ParamByName("aZeme").SetAsInteger(1);
  // With one of two inputs unset the call is refused before reaching the server. The zero count
  // for Kod 999 shows the procedure body never ran.
  EXPECT_EQ(Chyba(p), "Required Param value not set");
  EXPECT_EQ(IbSelectInteger(*fTr, "SELECT COUNT(*) FROM Zeme WHERE Kod = 999"), 0);
  p.ParamByName("aNavic").SetAsInteger(2);
  p.ExecProc();
  EXPECT_EQ(p.ParamByName("Vysledek").AsInteger(), 1);
}

TEST_P(IBStoredProcTest, NamesThatNeedQuotesAreQuoted) {
  TIBStoredProc p;
  Nastav(p, "\"MalaPismena\"");
  // A quoted name keeps its quotes and case. Markers for the lower-case aZeme and the reserved
  // word VALUE are quoted too, yet ParamByName still finds them in any case.
  EXPECT_EQ(p.SQL(), "Execute Procedure \"MalaPismena\"(:\"aZeme\", :\"VALUE\")");
  p.ParamByName("AZEME").SetAsInteger(40);
  p.ParamByName("value").SetAsInteger(2);
  p.ExecProc();
  EXPECT_EQ(p.ParamByName("Vysledek").AsInteger(), 42);

  TIBStoredProc bez;
  Nastav(bez, "p_bez_vstupu");
  // An unquoted name is upper-cased, and with no inputs the call has no parentheses.
  EXPECT_EQ(bez.SQL(), "Execute Procedure P_BEZ_VSTUPU");
  bez.ExecProc();
  EXPECT_EQ(bez.ParamByName("Pocet").AsInteger(), 3);
}

TEST_P(IBStoredProcTest, ParameterListIsReadOutsideTheCallsTransaction) {
  // fTr is committed and may not auto start, yet SQL() is filled, so the input list was read
  // outside it. Only the call itself then fails.
  fTr->Commit();
  fTr->SetAllowAutoStart(false);
  TIBStoredProc p;
  Nastav(p, "P_VYSTUPY");
  EXPECT_FALSE(fTr->Active());
  EXPECT_EQ(p.SQL(), "Execute Procedure P_VYSTUPY(:AZEME)");
  EXPECT_EQ(Chyba(p), "Transaction is not active");
}

TEST_P(IBStoredProcTest, ProcedureNameNeverLeavesItsLiteral) {
  TIBStoredProc p;
  // Pasted into the literal unchanged, this name would list every procedure's parameters.
  Nastav(p, "X' OR 1=1 OR 'A");
  // The name becomes one double-quoted identifier, so the server looks for a procedure with
  // exactly that name and reports it unknown.
  EXPECT_EQ(p.SQL(), "Execute Procedure \"X' OR 1=1 OR 'A\"");
  try {
    p.ExecProc();
    FAIL() << "a missing procedure was called";
  } catch (const tIBError& e) {
    EXPECT_THAT(e.what(), HasSubstr("Procedure unknown"));
  }
}

TEST_P(IBStoredProcTest, MisuseGivesTheLayersMessages) {
  TIBStoredProc p;
  p.SetTransaction(fTr.get());
  // With no name set, ExecProc fails in the layer.
  EXPECT_EQ(Chyba(p), "No Stored Procedure Name assigned");
  // A name set before the transaction: the call is built when it is first used.
  TIBStoredProc pozde;
  pozde.SetStoredProcName("P_BEZ_VSTUPU");
  // Without a transaction the call text stays empty until ExecProc runs with one set.
  EXPECT_EQ(pozde.SQL(), "");
  pozde.SetTransaction(fTr.get());
  pozde.ExecProc();
  EXPECT_EQ(pozde.ParamByName("Pocet").AsInteger(), 3);
}

TEST_P(IBStoredProcTest, ExceptionTextArrivesIntact) {
  TIBStoredProc p;
  Nastav(p, "P_CHYBA");
  try {
    p.ExecProc();
    FAIL() << "no exception";
  } catch (const tIBError& e) {
    // Each part of the server's error is a CRLF-separated line, and the Czech text arrives as
    // UTF-8. Its full stop stays because it is not the message's last line.
    EXPECT_THAT(e.what(),
                StartsWith("exception 1\r\nE_ERP\r\nChyba v ERP: žluťoučký kůň.\r\nAt procedure "
                           "'P_CHYBA'"));
    EXPECT_EQ(e.SQLCode(), -836);
  }
  // The raised exception leaves the transaction active.
  EXPECT_TRUE(fTr->Active());
}

VENDREL_EMBEDDED_A_TCP(IBStoredProcTest);

}  // namespace
}  // namespace vendrel
