// The service executable stopped in the middle of a real import run: a database on the Firebird
// server and the substitute CreditCheck service on loopback HTTPS. Kept apart from the other
// host tests because the Firebird client library cannot run under the thread sanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "db/IBDatabase.h"
#include "db/IBSupp.h"
#include "tests/monitor/RozborMetrik.h"
#include "tests/reliability/BeziciSimulator.h"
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

// What systemctl status, the journal and the metrics file show of real runs: an empty schedule
// runs again every second, the Slovak active list fails every time, the others succeed once and
// are then not due.
TEST_F(SluzbaPodSystemd, RunsShowInTheStatusTheJournalAndTheMetrics) {
  test::tTestDatabase db(test::tPripojeni::Tcp);
  sim::tNastaveni nastaveni;
  nastaveni.Seznam(sim::tZeme::CZ, sim::tDruh::Aktivni).Pocet = 200;
  nastaveni.Seznam(sim::tZeme::CZ, sim::tDruh::Zanikle).Pocet = 20;
  nastaveni.Seznam(sim::tZeme::SK, sim::tDruh::Zanikle).Pocet = 10;
  tBeziciSimulator simulator(adresar_ / "sim", nastaveni);
  simulator.Ovladej(
      {{"mode", "fault"}, {"param", "Nedostupné"}, {"country", "sk"}, {"operation", "active"}});
  const std::string metriky = adresar_ / "creditcheck.prom";
  Konfigurace(MainProDatabazi(db) + "[Import]\r\nTime=\r\n" + simulator.Konfigurace() +
              "[Monitor]\r\nMetricsFile=" + metriky + "\r\n");
  Spust();
  EXPECT_EQ(notifikace_.Prijmi(2), (tZpravy{kSpousti, kBezi}));
  const std::string kVolno = "další při každém průchodu (rozvrh je prázdný)";
  auto poBehu = [](const std::string& t) { return t.rfind("Poslední běh ", 0) == 0; };
  ASSERT_TRUE(notifikace_.CekejNaCinnost(poBehu));
  const std::string stav = notifikace_.Cinnost.back();
  EXPECT_EQ(stav.substr(stav.find(": ")), ": 3/4 seznamy v pořádku (SK aktivní: chyba); " + kVolno)
      << stav;

  // Before the first run, then every phase of the Czech active list; staging progress texts
  // ("... 120/200") may come between, at most one a second.
  std::vector<std::string> texty;
  for (const std::string& t : notifikace_.Cinnost) {
    if (t.find("dočasné tabulky ") == std::string::npos || t.find('/') == std::string::npos)
      texty.push_back(t);
  }
  ASSERT_GE(texty.size(), 6u);
  EXPECT_EQ(
      std::vector(texty.begin(), texty.begin() + 6),
      (std::vector<std::string>{
          "Dosud žádný běh; " + kVolno, "Import: CZ aktivní, stahování ze serveru CreditCheck",
          "Import: CZ aktivní, rozbalování", "Import: CZ aktivní, načítání položek",
          "Import: CZ aktivní, zápis do dočasné tabulky",
          "Import: CZ aktivní, import z dočasné tabulky"}));

  // Paused, the status stays the host's; after continue the worker's text follows at once.
  Posli(SIGUSR1);
  EXPECT_EQ(notifikace_.Prijmi(2), (tZpravy{kPozastavuje, kPozastavena}));
  const std::size_t predObnovou = notifikace_.Cinnost.size();
  Posli(SIGUSR2);
  EXPECT_EQ(notifikace_.Prijmi(2), (tZpravy{kObnovuje, kBezi}));
  EXPECT_TRUE(notifikace_.CekejNaCinnost(
      [&](const std::string&) { return notifikace_.Cinnost.size() > predObnovou; }));
  Posli(SIGTERM);
  EXPECT_EQ(notifikace_.Prijmi(2), (tZpravy{kUkoncuje, kZastavena}));
  EXPECT_EQ(Konec(), 0);

  // The journal: one line per unit that ended; later runs find only the failing list due.
  const auto r = Protokol();
  const std::string predpona = "Chyba! Při zpracování došlo k chybě: ";
  const auto chyba = std::find_if(r.begin(), r.end(),
                                  [&](const std::string& z) { return z.rfind(predpona, 0) == 0; });
  ASSERT_NE(chyba, r.end());
  const std::string selhani =
      "<3>SK aktivní subjekty: import selhal: " + chyba->substr(predpona.size()) + "\n";
  const std::string prvniBeh =
      "<4>Rozvrh (Time): je prázdný: import se spouští při každém průchodu, asi jednou za "
      "sekundu\n"
      "<6>CZ aktivní subjekty: import dokončen, zapsáno 200 položek, chyb 0\n"
      "<6>CZ zaniklé subjekty: import dokončen, zapsáno 20 položek, chyb 0\n" +
      selhani + "<6>SK zaniklé subjekty: import dokončen, zapsáno 10 položek, chyb 0\n";
  const std::string zurnal = PrectiSoubor(adresar_ / "stderr");
  ASSERT_EQ(zurnal.substr(0, prvniBeh.size()), prvniBeh) << zurnal;
  std::string dalsi = zurnal.substr(prvniBeh.size());
  for (const std::string v :
       {"<5>Služba pozastavena: nový běh importu se nespustí\n", "<5>Služba obnovena\n"}) {
    const auto i = dalsi.find(v);
    ASSERT_NE(i, std::string::npos) << zurnal;
    dalsi.erase(i, v.size());
  }
  for (std::size_t i = 0; i < dalsi.size(); i += selhani.size()) {
    ASSERT_EQ(dalsi.substr(i, selhani.size()), selhani) << zurnal;
  }

  // The metrics file of the last run, read by Prometheus' parser.
  const std::string vzorky = RozeberMetriky(metriky, adresar_.Cesta());
  for (const char* radek : {
           "vendrel_creditcheck_unit_result{country=SK,list=active,result=failed} 1",
           "vendrel_creditcheck_last_success_timestamp_seconds{country=SK,list=active} 0",
           "vendrel_creditcheck_last_run_failed_units{} 1",
       }) {
    EXPECT_NE(vzorky.find(std::string(radek) + "\n"), std::string::npos) << radek << "\n" << vzorky;
  }
}

}  // namespace
}  // namespace vendrel
