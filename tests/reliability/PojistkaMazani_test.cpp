// The deletion guard, /RUN /FORCE and /DRYRUN through the executable, against an embedded
// database with the sample schema and creditcheck-sim: a full list, then a third of it. The
// dry run leaves the database and the protocol file as they were and prints the counts the
// real run then writes; /RUN refuses the shrink (a journal line on standard error), /RUN
// /FORCE imports it.
#include <gtest/gtest.h>

#include "tests/reliability/BeziciSimulator.h"
#include "tests/reliability/ObsahDatabaze.h"
#include "tests/reliability/SluzbaVProcesu.h"

namespace vendrel {
namespace {

bool Obsahuje(const std::vector<std::string>& aZaznamy, const std::string& aZaznam) {
  return std::find(aZaznamy.begin(), aZaznamy.end(), aZaznam) != aZaznamy.end();
}

TEST(DeletionGuardProcess, DryRunForetellsTheRefusedShrinkAndForceReleasesIt) {
  test::tTestDatabase db(test::tPripojeni::Embedded);
  const tCilDatabaze cil = CilDatabaze(db);
  tSluzbaVProcesu sluzba;
  sim::tNastaveni nastaveni;
  nastaveni.Seznam(sim::tZeme::CZ, sim::tDruh::Aktivni).Pocet = 300;
  nastaveni.Seznam(sim::tZeme::CZ, sim::tDruh::Zanikle).Pocet = 20;
  nastaveni.Seznam(sim::tZeme::SK, sim::tDruh::Aktivni).Pocet = 60;
  nastaveni.Seznam(sim::tZeme::SK, sim::tDruh::Zanikle).Pocet = 10;
  tBeziciSimulator simulator(sluzba.Adresar() / "sim", nastaveni);
  sluzba.NastavKonfiguraci(SekceMain(cil) + "[Import]\r\nDataMinProdlevaMinut=0\r\n" +
                           simulator.Konfigurace());

  tVysledekProcesu v = sluzba.Proved("/RUN");
  ASSERT_EQ(v.Stav, 0) << v.Chyby;
  ASSERT_EQ(Cislo(cil, "SELECT COUNT(*) FROM CreditCheckData WHERE Zeme = 203"), 300);

  // A third of the Czech list (its first items), and a Slovak list that grows. The stored
  // times long ago, so that a new one shows whatever the clock's resolution.
  simulator.Ovladej({{"cz-active", "100"}, {"sk-active", "66"}});
  db.Spust("UPDATE CreditCheckInfo SET StazeniDat = '2020-01-01 08:00:00';");
  const tSnimek predtim = Snimek(cil);
  const std::string protokol = PrectiSoubor(sluzba.Log());
  v = sluzba.Proved("/DRYRUN");
  EXPECT_EQ(v.Stav, 1) << v.Vystup << v.Chyby;
  EXPECT_EQ(Snimek(cil), predtim);
  EXPECT_EQ(PrectiSoubor(sluzba.Log()), protokol);
  const std::string czNanecisto =
      "CZ aktivní subjekty: na řadě ano, položek 100, zapsáno 100, chyb 0, smazáno 300, "
      "ponecháno 0, nových 100, registr 300 -> 100, pojistka import zastaví: SELŽE\n";
  const std::string skNanecisto =
      "SK aktivní subjekty: na řadě ano, položek 66, zapsáno 66, chyb 0, smazáno 0, ponecháno 60, "
      "nových 6, registr 60 -> 66, pojistka nezasáhne: proběhne\n";
  EXPECT_NE(v.Vystup.find(czNanecisto), std::string::npos) << v.Vystup;
  EXPECT_NE(v.Vystup.find(skNanecisto), std::string::npos) << v.Vystup;
  // The lists not due are tried as well.
  EXPECT_NE(v.Vystup.find("CZ zaniklé subjekty: na řadě ne, položek 20"), std::string::npos);

  // With /FORCE it shows what /RUN /FORCE would do.
  v = sluzba.Proved(std::vector<std::string>{"-dryrun", "/force"});
  EXPECT_EQ(v.Stav, 0) << v.Vystup << v.Chyby;
  EXPECT_NE(v.Vystup.find("registr 300 -> 100, pojistka obejita (/FORCE): proběhne"),
            std::string::npos)
      << v.Vystup;
  EXPECT_EQ(Snimek(cil), predtim);
  EXPECT_EQ(PrectiSoubor(sluzba.Log()), protokol);

  // The real run: the shrink is refused, the register and its time stay, the rest commits.
  const std::string casCZ =
      Radky(cil, "SELECT StazeniDat FROM CreditCheckInfo WHERE Zeme = 203").at(0);
  v = sluzba.Proved("/RUN");
  EXPECT_EQ(v.Stav, 1) << v.Chyby;  // a unit failed
  const std::vector<std::string> zaznamy = sluzba.Protokol();
  EXPECT_TRUE(Obsahuje(zaznamy,
                       "- import dokončen. Celkový počet položek: 100. Smazané staré záznamy: 300, "
                       "ponechané záznamy 0, nové záznamy 100."));
  EXPECT_TRUE(Obsahuje(zaznamy,
                       "- import dokončen. Celkový počet položek: 66. Smazané staré záznamy: 0, "
                       "ponechané záznamy 60, nové záznamy 6."));
  const std::string odmitnuti =
      "Import odmítnut pojistkou proti hromadnému mazání: registr by se zmenšil z 300 na 100 "
      "záznamů (o 66,7 %), povoleno nejvýše 10 % (MaxShrinkPercent). Je-li seznam v pořádku, "
      "naimportujte jej jednou příkazem /RUN /FORCE.";
  EXPECT_TRUE(Obsahuje(zaznamy, kChybaJednotky + odmitnuti));
  EXPECT_NE(v.Chyby.find("<3>CZ aktivní subjekty: import selhal: " + odmitnuti), std::string::npos)
      << v.Chyby;
  auto cesky = [](std::vector<std::string> aRadky) {
    std::erase_if(aRadky, [](const std::string& r) { return !r.starts_with("203|"); });
    return aRadky;
  };
  EXPECT_EQ(cesky(Snimek(cil).at("CreditCheckData")), cesky(predtim.at("CreditCheckData")));
  EXPECT_EQ(Radky(cil, "SELECT StazeniDat FROM CreditCheckInfo WHERE Zeme = 203").at(0), casCZ);
  EXPECT_EQ(Cislo(cil, "SELECT COUNT(*) FROM CreditCheckData WHERE Zeme = 703"), 66);

  // /RUN /FORCE imports it, and says the guard was bypassed.
  v = sluzba.Proved(std::vector<std::string>{"/RUN", "/FORCE"});
  EXPECT_EQ(v.Stav, 0) << v.Chyby;
  EXPECT_TRUE(
      Obsahuje(sluzba.Protokol(),
               "- pojistka proti hromadnému mazání obejita (/FORCE): registr se zmenšil "
               "z 300 na 100 záznamů (o 66,7 %), povoleno nejvýše 10 % (MaxShrinkPercent)"));
  EXPECT_EQ(Cislo(cil, "SELECT COUNT(*) FROM CreditCheckData WHERE Zeme = 203"), 100);
  EXPECT_NE(Radky(cil, "SELECT StazeniDat FROM CreditCheckInfo WHERE Zeme = 203").at(0), casCZ);
}

}  // namespace
}  // namespace vendrel
