// The service executable stopped in the middle of a real import run: a database on the Firebird
// server and the substitute CreditCheck service on loopback HTTPS. Kept apart from the other
// host tests because the Firebird client library cannot run under the thread sanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "db/IBDatabase.h"
#include "db/IBSupp.h"
#include "tests/service/DatabazeTestu.h"
#include "tests/service/SluzbaTestu.h"
#include "tests/support/TestDatabase.h"
#include "tools/sim/Certifikat.h"
#include "tools/sim/Nastaveni.h"
#include "tools/sim/Simulator.h"

namespace vendrel {
namespace {

// Stop during an import run: the real run against a database on the Firebird server and the
// substitute CreditCheck service, whose Czech list of active subjects stalls for a while.
TEST_F(SluzbaPodSystemd, StopDuringALongRunWaitsForTheRunToWindDown) {
  test::tTestDatabase db(test::tPripojeni::Tcp);
  sim::tNastaveni nastaveni;
  sim::PouzijRezim(nastaveni, "cz:active:slow:3");
  const sim::tCestyCertifikatu certifikat = sim::PripravCertifikat(adresar_.Cesta() / "sim");
  sim::tSimulator simulator(certifikat, nastaveni, false);
  const std::string adresa = "https://127.0.0.1:" + std::to_string(simulator.Navaz(0));
  std::thread server([&] { simulator.Bez(); });
  struct tZastaveni {
    sim::tSimulator& s;
    std::thread& t;
    ~tZastaveni() {
      s.Zastav();
      t.join();
    }
  } zastaveni{simulator, server};

  Konfigurace(MainProDatabazi(db) + "[Import]\r\nTime=\r\n[CreditCheck]\r\nUrlCZ=" + adresa +
              "/cz/CreditCheckAktualizace.asmx\r\nUrlSK=" + adresa +
              "/sk/CreditCheckAktualizace.asmx\r\nCaFile=" + certifikat.Certifikat.string() +
              "\r\n");
  Spust();
  EXPECT_EQ(notifikace_.Prijmi(2), (tZpravy{kSpousti, kBezi}));
  const std::string stahovani = "CZ: Stahování dat ze serveru CreditCheck (aktivní subjekty)...";
  ASSERT_TRUE(CekejNa([&] {
    const auto r = Protokol();
    return std::find(r.begin(), r.end(), stahovani) != r.end();
  }));
  Posli(SIGTERM);
  // Stopping is reported at once; stopped only after the run has wound down.
  EXPECT_EQ(notifikace_.Prijmi(2), (tZpravy{kUkoncuje, kZastavena}));
  EXPECT_EQ(Konec(), 0);

  const auto r = Protokol();
  const auto zacatek = std::find(r.begin(), r.end(), stahovani);
  ASSERT_NE(zacatek, r.end());
  EXPECT_NE(
      std::find(zacatek, r.end(), "Chyba! Při zpracování došlo k chybě: Operace se nezdařila"),
      r.end());
  ASSERT_GE(r.size(), 2u);
  EXPECT_EQ(r[r.size() - 2], "Služba ukončena");
  EXPECT_EQ(r.back(), "");

  // Every list was cut short, so no download time was stored.
  TIBDatabase spojeni;
  db.Pripoj(spojeni);
  auto t = IbCreateTransaction(&spojeni, true, false);
  EXPECT_EQ(IbSelectInteger(*t, "SELECT COUNT(*) FROM CreditCheckInfo"), 0);
  IbCommit(*t);
}

}  // namespace
}  // namespace vendrel
