// /STATUS against real databases (embedded and over TCP) with stored download times.
#include "service/StavStazeni.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "common/Format.h"
#include "tests/service/DatabazeTestu.h"
#include "tests/service/ProtokolTestu.h"

namespace vendrel {
namespace {

using test::tPripojeni;
using test::tTestDatabase;

// Splits text into lines without their '\n'; a last line with no newline is kept as well.
std::vector<std::string> Radky(const std::string& aText) {
  std::vector<std::string> r;
  std::istringstream s(aText);
  for (std::string radek; std::getline(s, radek);) r.push_back(radek);
  return r;
}

// Runs every test once per connection kind, embedded and over TCP, as set by the instantiation
// below; each test gets its own directory holding Config.ini.
class StavStazeni : public ::testing::TestWithParam<tPripojeni> {
 protected:
  // Runs /STATUS with the given [Import] lines; its output lines.
  // Exit status 1: a list is late by more than the warning bound, or was never downloaded.
  std::vector<std::string> Stav(const tTestDatabase& aDb, const std::string& aImport,
                                int aStav = 1) {
    // Rewrites Config.ini on every call: first [Main] for aDb, then [Import] with the given lines,
    // using the CRLF line ends of the service's file.
    std::ofstream(konfigurace_) << MainProDatabazi(aDb) << "[Import]\r\n" << aImport;
    std::ostringstream vystup, chyby;
    // Whatever reached the error stream is printed on failure, and it must stay empty. The default
    // exit status is 1 because most fixtures leave a list undownloaded.
    EXPECT_EQ(VypisStavStazeni(konfigurace_, vystup, chyby), aStav) << chyby.str();
    EXPECT_EQ(chyby.str(), "");
    return Radky(vystup.str());
  }

  tDocasnyAdresar adresar_;
  const std::string konfigurace_ = adresar_ / "Config.ini";
};

TEST_P(StavStazeni, LastDownloadAndDueTimePerCountryAndList) {
  tTestDatabase db(GetParam());
  // CZ's active list was downloaded long ago and its 10-hour interval ran out at 20:00 the same
  // day, so it is due now; its defunct list has never been downloaded. SK's times lie in the
  // future, so they are due 10 h and 60 min (ZanikMinProdlevaMinut) later: 18:00 and 09:30.
  db.Spust(
      "INSERT INTO CreditCheckInfo (Zeme, StazeniDat) VALUES (203, '2024-03-01 10:00:00');"
      "INSERT INTO CreditCheckInfo (Zeme, StazeniDat, StazeniZaniklych) "
      "VALUES (703, '2099-01-01 08:00:00', '2099-01-01 08:30:00');");
  const auto r = Stav(db, "Time=12:00\r\nZanikMinProdlevaMinut=60\r\n");
  // The ten lines are: database, server time, next run, three lines for each of the two countries,
  // and the monitoring line last.
  ASSERT_EQ(r.size(), 10u);
  EXPECT_EQ(r[9].rfind("Monitorování: CREDITCHECK CRITICAL - CZ aktivní: zpožděno o ", 0), 0u);
  EXPECT_TRUE(r[9].ends_with(" h; CZ zaniklé: dosud nestaženo")) << r[9];
  EXPECT_EQ(r[0], "Databáze: " + db.ConnectionString());
  EXPECT_EQ(r[1].rfind("Čas serveru databáze: ", 0), 0u) << r[1];
  EXPECT_EQ(r[2].rfind("Nejbližší zpracování podle rozvrhu: ", 0), 0u) << r[2];
  EXPECT_TRUE(r[2].ends_with(" 12:00:00")) << r[2];
  EXPECT_EQ(std::vector<std::string>(r.begin() + 3, r.begin() + 9),
            (std::vector<std::string>{
                "CZ (Kod 203):",
                "  aktivní subjekty: naposledy staženo 01.03.2024 10:00:00; na řadě od "
                "01.03.2024 20:00:00 (již nyní, při nejbližším zpracování)",
                "  zaniklé subjekty: dosud nestaženo; na řadě při nejbližším zpracování",
                "SK (Kod 703):",
                "  aktivní subjekty: naposledy staženo 01.01.2099 8:00:00; na řadě od 01.01.2099 "
                "18:00:00",
                "  zaniklé subjekty: naposledy staženo 01.01.2099 8:30:00; na řadě od 01.01.2099 "
                "9:30:00",
            }));
}

TEST_P(StavStazeni, ACountryMissingFromZemeAndAnEmptySchedule) {
  tTestDatabase db(GetParam());
  db.Spust("DELETE FROM Zeme WHERE IsoZkratka = 'SK';");
  const auto r = Stav(db, "Time=\r\n");
  // With SK gone from Zeme, it takes a single line instead of three: 3 + 3 + 1 + the monitoring
  // line = 8. An empty Time= means every pass.
  ASSERT_EQ(r.size(), 8u);
  EXPECT_EQ(r[2], "Nejbližší zpracování podle rozvrhu: při každém průchodu (rozvrh je prázdný)");
  EXPECT_EQ(r[3], "CZ (Kod 203):");
  EXPECT_EQ(r[6], "SK: v tabulce Zeme není, import země se přeskakuje");
}

// /STATUS /NAGIOS on stored download times relative to the server's clock: lateness is the
// age minus the list's minimum interval (600 min and 43200 min here).
TEST_P(StavStazeni, MonitoringCheckByLateness) {
  tTestDatabase db(GetParam());
  // Upserts the stored times as hours before the server's CURRENT_TIMESTAMP, so ages are measured
  // on the database clock. The defunct lists are always 100 h old, well under their 720-hour
  // interval.
  const auto nastav = [&](int aCzHodin, int aSkHodin) {
    db.Spust(
        Format("UPDATE OR INSERT INTO CreditCheckInfo (Zeme, StazeniDat, StazeniZaniklych) VALUES "
               "(203, DATEADD(-%0:d HOUR TO CURRENT_TIMESTAMP), DATEADD(-100 HOUR TO "
               "CURRENT_TIMESTAMP)) MATCHING (Zeme);"
               "UPDATE OR INSERT INTO CreditCheckInfo (Zeme, StazeniDat, StazeniZaniklych) VALUES "
               "(703, DATEADD(-%1:d HOUR TO CURRENT_TIMESTAMP), DATEADD(-100 HOUR TO "
               "CURRENT_TIMESTAMP)) MATCHING (Zeme);",
               {aCzHodin, aSkHodin}));
  };
  std::ofstream(konfigurace_) << MainProDatabazi(db) << "[Import]\r\nTime=23:00\r\n";
  const struct {
    int cz, sk;
    tHraniceZpozdeni hranice;
    int stav;
    const char* zacatek;
  } pripady[] = {
      {11,
       33,
       {},
       0,
       "CREDITCHECK OK - 4 seznamy aktuální | CZ_active_age_hours=11.00;34.00;82.00;0"},
      {11, 35, {}, 1, "CREDITCHECK WARNING - SK aktivní: zpožděno o 25.0 h |"},
      {83, 35, {}, 2, "CREDITCHECK CRITICAL - CZ aktivní: zpožděno o 73.0 h; SK aktivní: "},
      {83, 35, {100, 200}, 0, "CREDITCHECK OK - "},
  };
  for (const auto& p : pripady) {
    nastav(p.cz, p.sk);
    std::ostringstream vystup, chyby;
    EXPECT_EQ(KontrolaNagios(konfigurace_, p.hranice, vystup), p.stav) << vystup.str();
    const std::string radek = vystup.str();
    EXPECT_EQ(radek.rfind(p.zacatek, 0), 0u) << radek;
    // The Nagios output is exactly one line.
    EXPECT_EQ(std::count(radek.begin(), radek.end(), '\n'), 1);
    // Without /NAGIOS: 0 only when no list is late by more than the warning bound.
    EXPECT_EQ(VypisStavStazeni(konfigurace_, vystup, chyby, p.hranice), p.stav == 0 ? 0 : 1);
  }
  // A config pointing at a missing database file, with no [Import], leaves the state unreadable,
  // so the check returns 3 (UNKNOWN).
  std::ofstream(konfigurace_) << "[Main]\r\nServer=\r\nDatabase=" << (adresar_ / "none.fdb");
  std::ostringstream vystup;
  EXPECT_EQ(KontrolaNagios(konfigurace_, {}, vystup), 3);
  EXPECT_EQ(vystup.str().rfind("CREDITCHECK UNKNOWN - Stav stahování nelze zjistit: ", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(, StavStazeni, ::testing::Values(tPripojeni::Embedded, tPripojeni::Tcp),
                         JmenoPripojeni);

TEST(StavStazeniChyby, MissingConfigurationOrDatabaseFailWithAMessage) {
  tDocasnyAdresar adresar;
  const std::string konfigurace = adresar / "Config.ini";
  std::ostringstream vystup, chyby;
  // A missing Config.ini gives 1 and a message naming its path.
  EXPECT_EQ(VypisStavStazeni(konfigurace, vystup, chyby), 1);
  EXPECT_EQ(chyby.str(),
            "Konfigurační soubor " + konfigurace + " neexistuje, databáze není nastavena\n");

  std::ofstream(konfigurace) << "[Main]\r\nServer=\r\nDatabase=" << (adresar / "none.fdb")
                             << "\r\n";
  // Only chyby is reset; vystup keeps both calls' output, so the final check proves that neither
  // call wrote any.
  chyby.str("");
  EXPECT_EQ(VypisStavStazeni(konfigurace, vystup, chyby), 1);
  EXPECT_EQ(chyby.str().rfind("Stav stahování nelze zjistit: ", 0), 0u) << chyby.str();
  EXPECT_EQ(vystup.str(), "");
}

}  // namespace
}  // namespace vendrel
