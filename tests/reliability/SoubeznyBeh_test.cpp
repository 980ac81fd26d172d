// /RUN started by hand while the service performs a scheduled import, embedded and over TCP:
// the run lock on Config.ini makes /RUN wait; it then finds every list imported, so each list
// is downloaded and imported exactly once, and the two protocols (the service's file, /RUN's
// standard output) show both runs.
#include <gtest/gtest.h>

#include "tests/reliability/BeziciSimulator.h"
#include "tests/reliability/ObsahDatabaze.h"
#include "tests/reliability/SluzbaVProcesu.h"
#include "tests/service/DatabazeTestu.h"

namespace vendrel {
namespace {

class ConcurrentRunTest : public ::testing::TestWithParam<test::tPripojeni> {};

TEST_P(ConcurrentRunTest, ARunByHandWaitsForTheServicesRunAndImportsNothingTwice) {
  test::tTestDatabase db(GetParam());
  const tCilDatabaze cil = CilDatabaze(db);
  tSluzbaVProcesu sluzba;
  sim::tNastaveni nastaveni;
  // A run of seconds: over TCP each staging row is a round trip.
  nastaveni.Seznam(sim::tZeme::CZ, sim::tDruh::Aktivni).Pocet =
      GetParam() == test::tPripojeni::Tcp ? 100000 : 300000;
  tBeziciSimulator simulator(sluzba.Adresar() / "sim", nastaveni);
  sluzba.NastavKonfiguraci(SekceMain(cil) + "[Import]\r\nTime=" + CasZa(3) + "\r\n" +
                           simulator.Konfigurace());
  sluzba.Spust();

  const std::size_t zacatek =
      sluzba.CekejNaZaznam("CZ Zápis dat do dočasné tabulky (aktivní subjekty)...");
  ASSERT_NE(zacatek, std::string::npos) << sluzba.Chyby();
  const std::string vystup = sluzba.Adresar() / "run.out", chyby = sluzba.Adresar() / "run.err";
  const pid_t rucni = sluzba.SpustPrepinac("/RUN", vystup, chyby);
  EXPECT_EQ(PockejNaProces(rucni), 0) << PrectiSoubor(chyby);

  // The service's run, complete, in its protocol file.
  const std::vector<std::string> zaznamy = sluzba.Protokol();
  const std::size_t konec = NajdiZaznam(zaznamy, kNaplanovano, zacatek);
  ASSERT_NE(konec, std::string::npos) << "/RUN ended before the service's run";
  EXPECT_EQ(PocetZaznamu(zaznamy, kImportDokoncen), 4u) << ::testing::PrintToString(zaznamy);
  EXPECT_EQ(PocetZaznamu(zaznamy, kChybaJednotky), 0u);

  // /RUN waited, had no protocol file, and found nothing due.
  EXPECT_EQ(PrectiSoubor(chyby),
            "Soubor protokolu " + sluzba.Log() +
                " drží běžící služba; řádky tohoto běhu jsou jen na standardním výstupu.\n"
                "Služba právě provádí import; čeká se na jeho dokončení...\n");
  std::vector<std::string> rucniRadky;
  std::istringstream s(PrectiSoubor(vystup));
  for (std::string r; std::getline(s, r);) rucniRadky.push_back(r.size() > 20 ? r.substr(20) : r);
  EXPECT_EQ(rucniRadky,
            (std::vector<std::string>{kZahajeno, NeniTreba(kCzAktivni), NeniTreba(kCzZanikle),
                                      NeniTreba(kSkAktivni), NeniTreba(kSkZanikle)}));

  // Each list downloaded once and imported whole.
  for (const char* seznam : {"cz.active", "cz.defunct", "sk.active", "sk.defunct"}) {
    EXPECT_EQ(simulator.Pocitadlo(std::string(seznam) + ".requests"), 1u) << seznam;
  }
  EXPECT_TRUE(sluzba.Bezi());
  EXPECT_EQ(sluzba.Zastav(), 0) << sluzba.Chyby();
  EXPECT_EQ(SouhrnAktivnichVDatabazi(cil, kKodCZ),
            SouhrnAktivnich(simulator.Text(sim::tZeme::CZ, sim::tDruh::Aktivni)));
  EXPECT_EQ(Cislo(cil, "SELECT COUNT(*) FROM CreditCheckData WHERE Zeme = 703"), 300);
  EXPECT_EQ(Cislo(cil, "SELECT COUNT(*) FROM CreditCheckZanik"), 130);
  EXPECT_EQ(Cislo(cil, "SELECT COUNT(*) FROM CreditCheckDataTmp"), 0);
}

INSTANTIATE_TEST_SUITE_P(, ConcurrentRunTest,
                         ::testing::Values(test::tPripojeni::Embedded, test::tPripojeni::Tcp),
                         JmenoPripojeni);

}  // namespace
}  // namespace vendrel
