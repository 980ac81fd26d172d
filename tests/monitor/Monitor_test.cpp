// The operator-facing texts and files made from a run's result: journal records, STATUS=
// lines, the monitoring check and the metrics file (read back by Prometheus' own parser).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/Chyba.h"
#include "monitor/Metriky.h"
#include "monitor/Nagios.h"
#include "monitor/VysledekBehu.h"
#include "monitor/ZaznamZurnalu.h"
#include "tests/monitor/RozborMetrik.h"

namespace vendrel {
namespace {

// Builds a 2024 time from day, month, hour and minute; the day comes first.
tDatumCas Cas(int aDen, int aMesic, int aHodina, int aMinuta = 0) {
  return EncodeDateTime({2024, aMesic, aDen, aHodina, aMinuta, 0, 0});
}

// Four units: CZ active succeeded with 48000 rows and 2 failures, CZ defunct was not due, SK
// active failed with a message, and SK defunct succeeded with 120 rows. The end lies 95.5 s after
// the start, since a second is 1/86400 of a tDatumCas unit.
tVysledekBehu BehSChybouSK() {
  tVysledekBehu b;
  b.Zacatek = Cas(12, 12, 23);
  b.Konec = b.Zacatek + 95.5 / 86400;
  b.Jednotky = {
      {"CZ", tDruhSeznamu::Aktivni, tVysledekJednotky::Uspech, 48000, 2, ""},
      {"CZ", tDruhSeznamu::Zanikle, tVysledekJednotky::NeniTreba, 0, 0, ""},
      {"SK", tDruhSeznamu::Aktivni, tVysledekJednotky::Chyba, 0, 0, "Spojení odmítnuto"},
      {"SK", tDruhSeznamu::Zanikle, tVysledekJednotky::Uspech, 120, 0, ""},
  };
  return b;
}

TEST(ZaznamZurnalu, EveryLineCarriesThePriority) {
  // Each line of the text gets the numeric priority in angle brackets; CRLF splits lines like LF,
  // and an empty text still gives one record.
  EXPECT_EQ(TextZaznamu(tPriorita::Chyba, "a"), "<3>a\n");
  EXPECT_EQ(TextZaznamu(tPriorita::Varovani, "a\r\nb"), "<4>a\n<4>b\n");
  EXPECT_EQ(TextZaznamu(tPriorita::Upozorneni, ""), "<5>\n");
  EXPECT_EQ(TextZaznamu(tPriorita::Informace, "x"), "<6>x\n");
}

TEST(TextStavu, IdleAndRunning) {
  const tDatumCas dalsi = Cas(13, 12, 23);
  // 3/4 counts both successes and the not-due CZ defunct unit as in order; only failed units are
  // named in the brackets.
  EXPECT_EQ(TextNecinnosti(BehSChybouSK(), dalsi),
            "Poslední běh 12.12. 23:00: 3/4 seznamy v pořádku (SK aktivní: chyba); další "
            "13.12. 23:00");
  EXPECT_EQ(TextNecinnosti(std::nullopt, Cas(1, 2, 6, 5)), "Dosud žádný běh; další 1.2. 06:05");

  tVysledekBehu selhal;
  selhal.Zacatek = Cas(12, 12, 23);
  // Only the first line of the run error is shown, and a next time of -1 produces the
  // empty-schedule wording.
  selhal.ChybaBehu = "Unable to complete network request\nto host \"localhost\"";
  EXPECT_EQ(TextNecinnosti(selhal, -1),
            "Poslední běh 12.12. 23:00: selhal (Unable to complete network request); další při "
            "každém průchodu (rozvrh je prázdný)");

  tVysledekBehu bezZeme = BehSChybouSK();
  // With both SK units set to country-not-found, 2/4 remain in order and both are listed in unit
  // order.
  bezZeme.Jednotky[2].Vysledek = tVysledekJednotky::ZemeNenalezena;
  bezZeme.Jednotky[3].Vysledek = tVysledekJednotky::ZemeNenalezena;
  EXPECT_EQ(TextNecinnosti(bezZeme, dalsi),
            "Poslední běh 12.12. 23:00: 2/4 seznamy v pořádku (SK aktivní: země nenalezena, SK "
            "zaniklé: země nenalezena); další 13.12. 23:00");

  EXPECT_EQ(TextPrubehu("CZ", tDruhSeznamu::Aktivni, tFazeJednotky::Stahovani),
            "Import: CZ aktivní, stahování ze serveru CreditCheck");
  // The progress counts are appended only when given, as the download phase above shows.
  EXPECT_EQ(TextPrubehu("SK", tDruhSeznamu::Zanikle, tFazeJednotky::Zapis, 1200, 48000),
            "Import: SK zaniklé, zápis do dočasné tabulky 1200/48000");
}

TEST(TextStavu, UnitEndRecords) {
  const tVysledekBehu b = BehSChybouSK();
  // A success gives an informational record with row and error counts, a failure gives an error
  // record with its message, and a not-due unit gives none.
  const auto ok = ZaznamKonceJednotky(b.Jednotky[0]);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->first, tPriorita::Informace);
  EXPECT_EQ(ok->second, "CZ aktivní subjekty: import dokončen, zapsáno 48000 položek, chyb 2");
  EXPECT_FALSE(ZaznamKonceJednotky(b.Jednotky[1]));  // not due: nothing ended
  const auto chyba = ZaznamKonceJednotky(b.Jednotky[2]);
  ASSERT_TRUE(chyba);
  EXPECT_EQ(chyba->first, tPriorita::Chyba);
  EXPECT_EQ(chyba->second, "SK aktivní subjekty: import selhal: Spojení odmítnuto");
}

// Staging progress goes out at most once a second; a new phase at once.
TEST(SledovaniBehu, ProgressIsThrottledAndTheResultCollected) {
  tPevneHodiny hodiny(Cas(12, 12, 23));
  std::vector<std::string> odeslano;
  // Collects every status text that would be sent.
  tSledovaniBehu s(hodiny, [&](const std::string& t) { odeslano.push_back(t); });
  s.ZacatekFaze("CZ", tDruhSeznamu::Aktivni, tFazeJednotky::Zapis);
  s.PrubehZapisu(100, 1000);  // same second as the phase: held back
  // 0.999 s after the phase start is still under a second, so this one is held back too.
  hodiny.Nastav(hodiny.Ted() + 0.999 / 86400);
  s.PrubehZapisu(200, 1000);
  // Exactly one second after the phase start, 300/1000 goes out, and 400 right after it is held
  // again.
  hodiny.Nastav(hodiny.Ted() + 0.001 / 86400);
  s.PrubehZapisu(300, 1000);
  s.PrubehZapisu(400, 1000);
  // A new phase is sent at once despite the throttle.
  s.ZacatekFaze("CZ", tDruhSeznamu::Aktivni, tFazeJednotky::Import);
  EXPECT_EQ(odeslano, (std::vector<std::string>{
                          "Import: CZ aktivní, zápis do dočasné tabulky",
                          "Import: CZ aktivní, zápis do dočasné tabulky 300/1000",
                          "Import: CZ aktivní, import z dočasné tabulky",
                      }));
  s.KonecJednotky({"CZ", tDruhSeznamu::Aktivni, tVysledekJednotky::Uspech, 1000, 0, ""});
  s.KonecJednotky({"CZ", tDruhSeznamu::Zanikle, tVysledekJednotky::Chyba, 0, 0, "x"});
  hodiny.Nastav(hodiny.Ted() + 10.0 / 86400);
  // Elapsed since the start: 0.999 + 0.001 + 10 s = 11 s, that is 11000 ms; one failed unit makes
  // the run unsuccessful.
  const tVysledekBehu b = s.Konec(std::nullopt);
  EXPECT_EQ(b.Jednotky.size(), 2u);
  EXPECT_EQ(b.PocetSelhanych(), 1);
  EXPECT_FALSE(b.Uspesny());
  EXPECT_EQ(NaMilisekundy(b.Konec) - NaMilisekundy(b.Zacatek), 11000);
}

TEST(Nagios, StatesAndPerformanceData) {
  const tDatumCas server = Cas(20, 3, 12);
  const tHraniceZpozdeni hranice{24, 72};
  // Makes a list downloaded stariHodin hours before server time; a negative age gives time 0,
  // meaning never downloaded.
  auto seznam = [&](const char* z, tDruhSeznamu d, double stariHodin, std::int32_t prodleva) {
    return tStavSeznamu{z, d, true, stariHodin < 0 ? 0 : server - stariHodin / 24, prodleva};
  };
  // Ages and intervals: lateness = age - interval (600 min = 10 h, 43200 min = 30 days).
  const struct {
    std::vector<tStavSeznamu> seznamy;
    tStavKontroly stav;
    const char* radek;
  } pripady[] = {
      {{seznam("CZ", tDruhSeznamu::Aktivni, 5, 600),
        seznam("CZ", tDruhSeznamu::Zanikle, 700, 43200)},
       tStavKontroly::Ok,
       "CREDITCHECK OK - 2 seznamy aktuální | CZ_active_age_hours=5.00;34.00;82.00;0 "
       "CZ_defunct_age_hours=700.00;744.00;792.00;0"},
      {{seznam("CZ", tDruhSeznamu::Aktivni, 34.5, 600),
        seznam("SK", tDruhSeznamu::Aktivni, 34, 600)},
       tStavKontroly::Varovani,
       "CREDITCHECK WARNING - CZ aktivní: zpožděno o 24.5 h | "
       "CZ_active_age_hours=34.50;34.00;82.00;0 "
       "SK_active_age_hours=34.00;34.00;82.00;0"},
      {{seznam("CZ", tDruhSeznamu::Aktivni, 83, 600), seznam("SK", tDruhSeznamu::Aktivni, 40, 600)},
       tStavKontroly::Kriticky,
       "CREDITCHECK CRITICAL - CZ aktivní: zpožděno o 73.0 h; SK aktivní: zpožděno o 30.0 h | "
       "CZ_active_age_hours=83.00;34.00;82.00;0 SK_active_age_hours=40.00;34.00;82.00;0"},
      {{seznam("SK", tDruhSeznamu::Zanikle, -1, 43200),
        tStavSeznamu{"CZ", tDruhSeznamu::Aktivni, false, 0, 600}},
       tStavKontroly::Kriticky,
       "CREDITCHECK CRITICAL - SK zaniklé: dosud nestaženo; CZ aktivní: země nenalezena v "
       "tabulce Zeme | SK_defunct_age_hours=U;744.00;792.00;0 CZ_active_age_hours=U;34.00;82.00;0"},
  };
  // The performance-data limits are the interval plus 24 and plus 72 h: lists with a 10 h interval
  // get 34 and 82, lists with 720 h get 744 and 792. Lateness must exceed a limit. SK at 34 h is
  // late by exactly 24 h and stays unlisted, while CZ at 34.5 h warns. CZ at 83 h (73 h late) is
  // critical, and SK at 40 h (30 h late) is listed with it. Never downloaded or country not found
  // is critical, with U as the value.
  for (const auto& p : pripady) {
    const tVysledekKontroly v = VyhodnotSeznamy(p.seznamy, server, hranice);
    EXPECT_EQ(v.Stav, p.stav) << p.radek;
    EXPECT_EQ(v.Radek, p.radek);
  }
  // The pipe and the line breaks become spaces, because a pipe starts the performance data and the
  // check reports a single line.
  EXPECT_EQ(NeznamyStav("Konfiguraci nelze načíst: a|b\nc").Radek,
            "CREDITCHECK UNKNOWN - Konfiguraci nelze načíst: a b c");
}

class MetrikyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char sablona[] = "/tmp/vendrel-metriky-XXXXXX";
    // mkdtemp fills in the template in place; a null result stops the test before any file is
    // written.
    ASSERT_NE(::mkdtemp(sablona), nullptr);
    adresar_ = sablona;
  }
  void TearDown() override { std::filesystem::remove_all(adresar_); }

  // RozeberMetriky reads the file back through the Prometheus parser and returns the samples as
  // text lines.
  std::string Rozeber(const std::string& aSoubor) { return RozeberMetriky(aSoubor, adresar_); }

  std::string adresar_;
};

TEST_F(MetrikyTest, FileParsesWithThePrometheusParser) {
  const tVysledekBehu beh = BehSChybouSK();
  const std::vector<tStavSeznamu> seznamy = {
      {"CZ", tDruhSeznamu::Aktivni, true, beh.Zacatek + 10.0 / 86400, 600},
      {"SK", tDruhSeznamu::Zanikle, true, 0, 43200},
  };
  const std::string soubor = adresar_ + "/creditcheck.prom";
  ZapisSouborMetrik(soubor, TextMetrik(beh, seznamy));
  // The write goes through a .tmp file that must not remain afterwards, and the result carries
  // mode 0644.
  EXPECT_FALSE(std::filesystem::exists(soubor + ".tmp"));
  struct stat st {};
  ASSERT_EQ(::stat(soubor.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  const std::string vystup = Rozeber(soubor);
  const double zacatek = UnixovyCas(beh.Zacatek);
  char cas[64];
  // The expected timestamp is printed with %g to match the parser's number text.
  std::snprintf(cas, sizeof cas, "%g", zacatek + 10);
  for (const std::string& radek : {
           "vendrel_creditcheck_last_success_timestamp_seconds{country=CZ,list=active} " +
               std::string(cas),
           std::string(
               "vendrel_creditcheck_last_success_timestamp_seconds{country=SK,list=defunct} 0"),
           std::string("vendrel_creditcheck_unit_rows_written{country=CZ,list=active} 48000"),
           std::string("vendrel_creditcheck_unit_rows_failed{country=CZ,list=active} 2"),
           std::string("vendrel_creditcheck_unit_result{country=SK,list=active,result=failed} 1"),
           std::string("vendrel_creditcheck_unit_result{country=SK,list=active,result=success} 0"),
           std::string("vendrel_creditcheck_unit_result{country=CZ,list=defunct,result=not_due} 1"),
           std::string("vendrel_creditcheck_last_run_duration_seconds{} 95.5"),
           std::string("vendrel_creditcheck_last_run_success{} 0"),
           std::string("vendrel_creditcheck_last_run_failed_units{} 1"),
       }) {
    // Each expected sample must appear as a whole line of the parser output.
    EXPECT_NE(vystup.find(radek + "\n"), std::string::npos) << radek << "\n" << vystup;
  }
  // 2 download times, 4 units x (written, failed, 4 results), 4 run values.
  EXPECT_EQ(std::count(vystup.begin(), vystup.end(), '\n'), 2 + 4 * 6 + 4) << vystup;

  // Before the first run and without the database the file is still valid, and empty.
  ZapisSouborMetrik(soubor, TextMetrik(std::nullopt, std::nullopt));
  // With no run and no list states the parser yields no samples, only an empty line.
  EXPECT_EQ(Rozeber(soubor), "\n");
}

TEST_F(MetrikyTest, FailedWriteKeepsTheOldFile) {
  const std::string soubor = adresar_ + "/m.prom";
  ZapisSouborMetrik(soubor, "puvodni\n");
  std::filesystem::create_directory(soubor + ".tmp");  // the temporary file cannot be made
  // The failed write throws tChyba and leaves the old content in place; a path in a missing
  // directory throws too.
  EXPECT_THROW(ZapisSouborMetrik(soubor, "nove\n"), tChyba);
  std::ifstream f(soubor);
  std::stringstream s;
  s << f.rdbuf();
  EXPECT_EQ(s.str(), "puvodni\n");
  EXPECT_THROW(ZapisSouborMetrik(adresar_ + "/chybi/m.prom", "x\n"), tChyba);
}

}  // namespace
}  // namespace vendrel
