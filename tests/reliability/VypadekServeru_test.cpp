// The Firebird server stopped while the service writes staging rows over TCP: the run ends with
// the server's message, the service keeps running and planning, and once the server is back
// its next run succeeds without a restart of the service. The server is the test's own (see
// VlastniServerFirebird.h), so no other test loses its server meanwhile.
#include <gtest/gtest.h>

#include <iostream>

#include "tests/reliability/BeziciSimulator.h"
#include "tests/reliability/ObsahDatabaze.h"
#include "tests/reliability/SluzbaVProcesu.h"
#include "tests/reliability/VlastniServerFirebird.h"

namespace vendrel {
namespace {

TEST(ServerStopTest, TheRunEndsWithTheServersMessageAndTheServiceRecoversWhenItIsBack) {
  // Created embedded; only the server opens it from here on.
  test::tTestDatabase db(test::tPripojeni::Embedded);
  tVlastniServerFirebird server;
  const tCilDatabaze cil{server.Server(), db.Database(), "SYSDBA", server.Heslo()};

  tSluzbaVProcesu sluzba;
  sim::tNastaveni nastaveni;
  // Long enough that staging row by row still runs when a loaded machine is slow to notice the
  // first rows.
  nastaveni.Seznam(sim::tZeme::CZ, sim::tDruh::Aktivni).Pocet = 600000;
  tBeziciSimulator simulator(sluzba.Adresar() / "sim", nastaveni);
  // A run every three seconds for ten minutes: each run is planned after the previous one.
  sluzba.NastavKonfiguraci(SekceMain(cil) + "[Import]\r\nStagingBatch=1\r\nTime=" +
                           RadaCasu(2, 3, 200) + "\r\n" + simulator.Konfigurace());
  sluzba.Spust();

  const std::string zapis = "CZ Zápis dat do dočasné tabulky (aktivní subjekty)...";
  const std::size_t iZapis = sluzba.CekejNaZaznam(zapis);
  ASSERT_NE(iZapis, std::string::npos) << sluzba.Chyby();
  // Stopped as soon as the server has taken the first rows of the loop.
  std::int64_t vlozeno = 0;
  EXPECT_TRUE(CekejNa([&] { return (vlozeno = VlozenoJinymiSpojenimi(cil)) >= 1000; }, 120));
  server.Zastav();
  std::cout << "server stopped after " << vlozeno << " staging rows\n";

  // The run ends: its planning line, then the bare message of the failure.
  const std::size_t iPlan = sluzba.CekejNaZaznam(kNaplanovano, iZapis);
  ASSERT_NE(iPlan, std::string::npos) << sluzba.Chyby();
  ASSERT_TRUE(CekejNa([&] { return sluzba.Protokol().size() > iPlan + 1; }, 60));
  auto zaznamy = sluzba.Protokol();
  ASSERT_EQ(NajdiZaznam(zaznamy, "- zápis dokončen.", iZapis), std::string::npos)
      << "the staging loop ended before the server stopped; the list must be longer here";
  const std::string chyba = zaznamy[iPlan + 1];
  EXPECT_NE(chyba.find("connection"), std::string::npos) << chyba;
  std::cout << "the run ended with: " << chyba << "\n";
  EXPECT_TRUE(sluzba.Bezi());

  // While the server is down every planned run fails to connect and plans the next one.
  const std::size_t iDalsi = sluzba.CekejNaZaznam(kZahajeno, iPlan + 2);
  ASSERT_NE(iDalsi, std::string::npos);
  const std::size_t iDalsiPlan = sluzba.CekejNaZaznam(kNaplanovano, iDalsi);
  ASSERT_NE(iDalsiPlan, std::string::npos);
  ASSERT_TRUE(CekejNa([&] { return sluzba.Protokol().size() > iDalsiPlan + 1; }, 60));
  zaznamy = sluzba.Protokol();
  EXPECT_EQ(iDalsiPlan, iDalsi + 1);
  EXPECT_NE(zaznamy[iDalsiPlan + 1].find("Unable to complete network request"), std::string::npos)
      << zaznamy[iDalsiPlan + 1];

  server.Spust();
  // The same service process imports every list at one of its next runs. That run stages the
  // long list row by row: under the address sanitizer, beside other tests, it took over five
  // minutes.
  const std::size_t iZnovu = sluzba.Protokol().size();
  ASSERT_TRUE(CekejNa(
      [&] {
        return PocetZaznamu(sluzba.Protokol(), kImportDokoncen, iZnovu) == 4 || !sluzba.Bezi();
      },
      600))
      << sluzba.Chyby();
  zaznamy = sluzba.Protokol();
  EXPECT_EQ(PocetZaznamu(zaznamy, kChybaJednotky, iZnovu), 0u);
  EXPECT_EQ(SouhrnAktivnichVDatabazi(cil, 203),
            SouhrnAktivnich(simulator.Text(sim::tZeme::CZ, sim::tDruh::Aktivni)));
  EXPECT_EQ(Cislo(cil, "SELECT COUNT(*) FROM CreditCheckDataTmp"), 0);
  EXPECT_EQ(Cislo(cil,
                  "SELECT COUNT(*) FROM CreditCheckInfo WHERE StazeniDat IS NOT NULL AND "
                  "StazeniZaniklych IS NOT NULL"),
            2);

  EXPECT_EQ(sluzba.Zastav(), 0);
  zaznamy = sluzba.Protokol();
  ASSERT_GE(zaznamy.size(), 2u);
  EXPECT_EQ(zaznamy[zaznamy.size() - 2], "Služba ukončena");
  server.Zastav();
}

}  // namespace
}  // namespace vendrel
