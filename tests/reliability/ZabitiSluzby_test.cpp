// The service process killed with SIGKILL while it writes the staging rows of a large list,
// embedded and over TCP: the database must show nothing of the unit that was cut off, and the
// next run, by a new process, must import the list completely.
#include <gtest/gtest.h>

#include "tests/reliability/BeziciSimulator.h"
#include "tests/reliability/ObsahDatabaze.h"
#include "tests/reliability/SluzbaVProcesu.h"
#include "tests/service/DatabazeTestu.h"

namespace vendrel {
namespace {

class KilledServiceTest : public ::testing::TestWithParam<test::tPripojeni> {};

TEST_P(KilledServiceTest, LeavesNothingOfTheUnitAndTheNextRunImportsTheListCompletely) {
  const bool tcp = GetParam() == test::tPripojeni::Tcp;
  test::tTestDatabase db(GetParam());
  const tCilDatabaze cil = CilDatabaze(db);
  db.Spust(kPredchoziStav);  // only the Czech active subjects are due
  const tSnimek pred = Snimek(cil);

  tSluzbaVProcesu sluzba;
  // Enough rows that staging lasts seconds: over TCP each row is a round trip.
  const int polozek = tcp ? 300000 : 600000;
  sim::tNastaveni nastaveni;
  nastaveni.Seznam(sim::tZeme::CZ, sim::tDruh::Aktivni).Pocet = polozek;
  tBeziciSimulator simulator(sluzba.Adresar() / "sim", nastaveni);
  sluzba.NastavKonfiguraci(SekceMain(cil) + "[Import]\r\nTime=" + CasZa(3) + "\r\n" +
                           simulator.Konfigurace());
  sluzba.Spust();

  const std::string zapis = "CZ Zápis dat do dočasné tabulky (aktivní subjekty)...";
  ASSERT_NE(sluzba.CekejNaZaznam(zapis), std::string::npos) << sluzba.Chyby();
  if (tcp) {
    // Kill only when the server has taken a good part of the rows (the monitoring tables
    // count the inserts of the service's attachment).
    EXPECT_TRUE(CekejNa([&] { return VlozenoJinymiSpojenimi(cil) >= 20000; }, 120));
  } else {
    // The embedded database is held by the service; its loop needs seconds for the list.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  EXPECT_EQ(sluzba.Zabij(), -1);
  const auto zaznamy = sluzba.Protokol();
  ASSERT_EQ(NajdiZaznam(zaznamy, "- zápis dokončen."), std::string::npos)
      << "the staging loop ended before the kill; the list must be longer for this machine";

  // Nothing of the unit: no staged row, the download times and the ERP tables as before.
  const tSnimek po = Snimek(cil);
  EXPECT_TRUE(po.at("CreditCheckDataTmp").empty());
  EXPECT_EQ(po, pred);

  // The next run, a new process, imports the list completely and nothing else.
  const tVysledekProcesu beh = sluzba.Proved("/RUN");
  EXPECT_EQ(beh.Stav, 0) << beh.Vystup << beh.Chyby;
  EXPECT_NE(beh.Vystup.find("- zápis dokončen. Počet zapsaných položek: " +
                            std::to_string(polozek) + ", počet chyb: 0."),
            std::string::npos)
      << beh.Vystup;
  EXPECT_EQ(SouhrnAktivnichVDatabazi(cil, kKodCZ),
            SouhrnAktivnich(simulator.Text(sim::tZeme::CZ, sim::tDruh::Aktivni)));
  const tSnimek konec = Snimek(cil);
  EXPECT_TRUE(konec.at("CreditCheckDataTmp").empty());
  EXPECT_EQ(konec.at("CreditCheckZanik"), pred.at("CreditCheckZanik"));
  const auto info = konec.at("CreditCheckInfo");
  ASSERT_EQ(info.size(), 2u);
  EXPECT_EQ(info[0].rfind("203|2020-", 0), std::string::npos) << info[0];  // imported now
  EXPECT_EQ(info[0].substr(info[0].rfind('|')),
            pred.at("CreditCheckInfo")[0].substr(pred.at("CreditCheckInfo")[0].rfind('|')));
  EXPECT_EQ(info[1], pred.at("CreditCheckInfo")[1]);
  // SK subjects untouched.
  EXPECT_EQ(Radky(cil, "SELECT Ico FROM CreditCheckData WHERE Zeme = 703"),
            std::vector<std::string>{"00000035"});
}

INSTANTIATE_TEST_SUITE_P(, KilledServiceTest,
                         ::testing::Values(test::tPripojeni::Embedded, test::tPripojeni::Tcp),
                         JmenoPripojeni);

}  // namespace
}  // namespace vendrel
