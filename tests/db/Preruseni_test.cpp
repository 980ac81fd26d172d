// Stopping work on a connection from another thread, and a server that stops answering.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "db/IBError.h"
#include "db/IBSQL.h"
#include "db/IBStoredProc.h"
#include "db/IBSupp.h"
#include "db/Kontrakt.h"
#include "tests/db/DbFixture.h"
#include "tests/support/ZamrzajiciRelay.h"

namespace vendrel {
namespace {

using namespace std::chrono_literals;

// What a piece of work ended with: "ok", "stop" (tPreruseni) or the error's text.
template <class F>
std::string Vysledek(F aPrace) {
  try {
    aPrace();
    return "ok";
  } catch (const tPreruseni&) {
    return "stop";
  } catch (const std::exception& e) {
    return e.what();
  }
}

// Work that runs until it is stopped: a join of some four billion rows, and a procedure that
// counts as long.
constexpr const char* kDlouhyDotaz =
    "SELECT COUNT(*) FROM rdb$types a, rdb$types b, rdb$types c, rdb$types d";
constexpr const char* kDlouhaProcedura = R"(
SET TERM ^ ;
CREATE PROCEDURE P_DLOUHA (aZeme INTEGER) RETURNS (Pocet INTEGER)
AS BEGIN
  Pocet = 0;
  WHILE (Pocet >= 0) DO Pocet = Pocet + 1 - aZeme;
END^
SET TERM ; ^
)";

class PreruseniTest : public tDbTest {
 protected:
  // Runs aPrace on another thread and asks the connection to stop it, again and again until it
  // ends (a request that falls between two calls of the work finds nothing to cancel).
  template <class F>
  std::string ZastavBehem(F aPrace, bool aTvrde = false) {
    auto prace = std::async(std::launch::async, [&] { return Vysledek(aPrace); });
    while (prace.wait_for(50ms) != std::future_status::ready) {
      if (aTvrde) {
        fDb.PreruseniTvrde();
      } else {
        fDb.Preruseni();
      }
    }
    return prace.get();
  }

  int Zaznamu() { return IbSelectInteger(*fTr, "SELECT COUNT(*) FROM CreditCheckZanikTmp"); }

  void Zapis(int aKod) {
    TIBSQL ins;
    ins.SetTransaction(fTr.get());
    ins.SetSQL(kontrakt::kStagingZanik);
    ins.ParamByName("Zeme").SetAsInteger(203);
    ins.ParamByName("Kod").SetAsInteger(aKod);
    ins.ParamByName("Ico").SetAsString("12345678");
    ins.ExecQuery();
  }
};

// The running statement ends with the abort error, not a database error; the unit's rows are
// rolled back; the connection refuses further statements but lets the run roll back and
// detach.
TEST_P(PreruseniTest, RunningStatementEndsWithTheAbortErrorAndTheUnitRollsBack) {
  fTestDb->Spust(kDlouhaProcedura);
  const auto dotaz = [](TIBTransaction& aTr) { IbSelectInteger(aTr, kDlouhyDotaz); };
  const struct {
    const char* Nazev;
    std::function<void(TIBTransaction&)> Prace;
    bool Tvrde;  // PreruseniTvrde instead of Preruseni
  } pripady[] = {
      {"query", dotaz, false},
      {"query, connection closed", dotaz, true},
      {"procedure",
       [](TIBTransaction& aTr) {
         TIBStoredProc p;
         p.SetTransaction(&aTr);
         p.SetStoredProcName("P_DLOUHA");
         p.ParamByName("aZeme").SetAsInteger(0);
         p.ExecProc();
       },
       false},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.Nazev);
    fTr->SetActive(true);
    Zapis(1);
    EXPECT_EQ(ZastavBehem([&] { p.Prace(*fTr); }, p.Tvrde), "stop");
    EXPECT_TRUE(fDb.PreruseniPozadovano());
    EXPECT_TRUE(fTr->Active());
    // A stop stays a stop: the next statement does not run.
    EXPECT_EQ(Vysledek([&] { IbSelectInteger(*fTr, "SELECT 1 FROM rdb$database"); }), "stop");
    IbRollback(*fTr);
    // A new attach clears the request.
    fDb.SetConnected(false);
    fTestDb->Pripoj(fDb);
    EXPECT_FALSE(fDb.PreruseniPozadovano());
    fTr->SetActive(true);
    EXPECT_EQ(Zaznamu(), 0);
    fTr->Rollback();
  }
}

TEST_P(PreruseniTest, RequestOnAnIdleOrDetachedConnectionIsHarmless) {
  EXPECT_FALSE(fDb.Preruseni());  // nothing runs: the library has nothing to cancel
  EXPECT_EQ(Vysledek([&] { IbSelectInteger(*fTr, "SELECT 1 FROM rdb$database"); }), "stop");
  IbRollback(*fTr);
  fDb.SetConnected(false);
  EXPECT_FALSE(fDb.Preruseni());
  EXPECT_FALSE(fDb.PreruseniTvrde());
}

VENDREL_EMBEDDED_A_TCP(PreruseniTest);

// Through a relay that freezes: a server that accepts connections and then never answers.
class ZamrzlyServerTest : public ::testing::Test {
 protected:
  void SetUp() override { fTestDb = std::make_unique<test::tTestDatabase>(test::tPripojeni::Tcp); }

  void PripojPresRelay(TIBDatabase& aDb) {
    IbConnect(&aDb, fRelay.Server(), fTestDb->Database(), fTestDb->User(), fTestDb->Password(), "");
  }

  std::unique_ptr<test::tTestDatabase> fTestDb;
  test::tZamrzajiciRelay fRelay;
};

// The attach gives up after the connect timeout instead of the library's 180 s: the one set,
// and the default that every connection of the service gets through IbConnect.
TEST_F(ZamrzlyServerTest, AttachGivesUpAfterTheConnectTimeout) {
  fRelay.Zmraz();
  EXPECT_EQ(TIBDatabase().ConnectTimeout(), kConnectTimeout);
  for (const bool vychozi : {false, true}) {
    SCOPED_TRACE(vychozi ? "default" : "1 s");
    TIBDatabase db;
    if (!vychozi) db.SetConnectTimeout(1);
    auto pokus =
        std::async(std::launch::async, [&] { return Vysledek([&] { PripojPresRelay(db); }); });
    ASSERT_EQ(pokus.wait_for(90s), std::future_status::ready) << "the attach waits on";
    EXPECT_EQ(pokus.get(), "connection rejected by remote interface");
    EXPECT_FALSE(db.Connected());
  }
  EXPECT_EQ(fRelay.Prijato(), 2);
}

// The server stops answering in the middle of staging. The cancel request travels over the
// frozen connection and never arrives, so the staging call keeps waiting; closing the client
// side ends it at once with the abort error, and the run's rollback and detach return. Nothing
// of the unit is committed.
TEST_F(ZamrzlyServerTest, StagingStoppedByClosingTheConnectionWhenTheCancelCannotArrive) {
  TIBDatabase db;
  PripojPresRelay(db);
  auto tr = IbCreateTransaction(&db, false, false);
  tr->SetActive(true);
  TIBSQL ins;
  ins.SetTransaction(tr.get());
  ins.SetSQL(kontrakt::kStagingZanik);
  std::atomic<int> zapsano{0};
  auto staging = std::async(std::launch::async, [&] {
    return Vysledek([&] {
      for (int kod = 1;; ++kod) {
        ins.ParamByName("Zeme").SetAsInteger(203);
        ins.ParamByName("Kod").SetAsInteger(kod);
        ins.ParamByName("Ico").SetAsString("12345678");
        ins.ExecQuery();
        zapsano = kod;
      }
    });
  });
  while (zapsano < 50) std::this_thread::sleep_for(1ms);
  fRelay.Zmraz();
  // The next insert has been sent and sits unread in the relay: the call waits for its answer.
  while (fRelay.Neprectenych() == 0) std::this_thread::sleep_for(1ms);

  EXPECT_TRUE(db.Preruseni());  // the library takes the request ...
  // ... but it cannot reach the server: the call still waits.
  EXPECT_EQ(staging.wait_for(2s), std::future_status::timeout);

  EXPECT_TRUE(db.PreruseniTvrde());
  ASSERT_EQ(staging.wait_for(60s), std::future_status::ready) << "the staging call waits on";
  EXPECT_EQ(staging.get(), "stop");
  EXPECT_EQ(Vysledek([&] { IbRollback(*tr); }), "ok");
  tr.reset();
  EXPECT_EQ(Vysledek([&] { db.SetConnected(false); }), "ok");
  EXPECT_FALSE(db.Connected());

  TIBDatabase primo;
  fTestDb->Pripoj(primo);
  auto kontrola = IbCreateTransaction(&primo, true, false);
  EXPECT_EQ(IbSelectInteger(*kontrola, "SELECT COUNT(*) FROM CreditCheckZanikTmp"), 0);
  kontrola.reset();
  primo.SetConnected(false);
  fRelay.Rozmraz();  // lets the server see the connection close
}

}  // namespace
}  // namespace vendrel
