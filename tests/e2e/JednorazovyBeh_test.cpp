// The /RUN switch: one run in the foreground with the protocol on standard output, its exit
// status, the protocol file held by a running service, and the run lock shared with the
// service's runs. In-process against the real database and simulator, and once through the
// built executable.
#include "service/JednorazovyBeh.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <mutex>
#include <sstream>

#include "service/ZamekBehu.h"
#include "tests/e2e/ImportTestu.h"
#include "tests/monitor/RozborMetrik.h"
#include "tests/service/ProcesTestu.h"

namespace vendrel {
namespace {

using namespace std::chrono_literals;
using tRadky = std::vector<std::string>;

// The entries of standard output without their "yyyy-mm-dd hh:nn:ss " stamps; a line without
// a stamp continues the entry before it, as in the protocol file (see ZaznamyProtokolu).
tRadky BezZnacek(const std::string& aVystup) {
  tRadky v;
  std::istringstream s(aVystup);
  for (std::string r; std::getline(s, r);) {
    if (r.size() > 20 && r[4] == '-' && r[13] == ':' && r[19] == ' ') {
      v.push_back(r.substr(20));
    } else {
      EXPECT_FALSE(v.empty()) << r;
      if (!v.empty()) {
        if (!v.back().empty() && v.back().back() == '\r') v.back().pop_back();
        v.back() += "\r\n" + r;
      }
    }
  }
  return v;
}

// An output stream that another thread may write while this one reads it.
class tSdilenyVystup : public std::streambuf {
 public:
  std::string Text() const {
    std::lock_guard lock(fZamek);
    return fText;
  }

 protected:
  int_type overflow(int_type aZnak) override {
    if (aZnak != traits_type::eof()) {
      std::lock_guard lock(fZamek);
      fText += traits_type::to_char_type(aZnak);
    }
    return aZnak;
  }
  std::streamsize xsputn(const char* aZnaky, std::streamsize aPocet) override {
    std::lock_guard lock(fZamek);
    fText.append(aZnaky, static_cast<std::size_t>(aPocet));
    return aPocet;
  }

 private:
  mutable std::mutex fZamek;
  std::string fText;
};

class RunSwitchTest : public tImportTest {
 protected:
  int Spust() {
    int stav = JednorazovyBeh(konfigurace_, vystup_, chyby_);
    GlobalniProtokol().NastavSouborProZapis("");
    return stav;
  }

  std::ostringstream vystup_;
  std::ostringstream chyby_;
};

TEST_F(RunSwitchTest, WritesTheProtocolAlsoToStandardOutputAndFailsForAFailedUnit) {
  Sim({{"mode", "fault"}, {"param", "Nedostupné"}, {"country", "sk"}, {"operation", "defunct"}});
  EXPECT_EQ(Spust(), 1);
  const tRadky protokol = ZaznamyProtokolu(log_);
  EXPECT_EQ(BezZnacek(vystup_.str()), protokol);
  EXPECT_EQ(protokol.front(), "Zahájeno zpracování...");
  EXPECT_EQ(protokol.back().rfind("Chyba! Při zpracování došlo k chybě: ", 0), 0u);
  EXPECT_EQ(chyby_.str(), "");
  OverJednotku(kSkAktivni, true, 60);
}

TEST_F(RunSwitchTest, AFailedRunExitsWithOne) {
  std::ofstream(konfigurace_) << "[Main]\nServer=\nDatabase=" << (adresar_ / "chybi.fdb")
                              << "\nLog=" << log_ << "\n";
  EXPECT_EQ(Spust(), 1);
  const tRadky radky = BezZnacek(vystup_.str());
  EXPECT_EQ(radky, ZaznamyProtokolu(log_));
  ASSERT_EQ(radky.size(), 2u);
  EXPECT_EQ(radky[0], "Zahájeno zpracování...");
  EXPECT_NE(radky[1].find("chybi.fdb"), std::string::npos);
}

TEST_F(RunSwitchTest, AConfigurationThatCannotBeReadExitsWithOneAndSaysWhy) {
  std::ofstream(konfigurace_) << "[Main]\nPassword=ZZ\nLog=" << log_ << "\n";
  EXPECT_EQ(Spust(), 1);
  EXPECT_EQ(vystup_.str(), "");
  EXPECT_EQ(chyby_.str().rfind("Konfiguraci " + konfigurace_ + " nelze načíst: ", 0), 0u)
      << chyby_.str();
  EXPECT_FALSE(std::filesystem::exists(log_));
}

TEST_F(RunSwitchTest, AProtocolFileHeldByTheServiceLeavesTheLinesOnStandardOutput) {
  tProtokol sluzba;  // stands for the running service, which holds its protocol file
  sluzba.NastavSouborProZapis(log_);
  ASSERT_EQ(sluzba.JmenoSouboru(), log_);
  EXPECT_EQ(Spust(), 0);
  EXPECT_EQ(chyby_.str(), "Soubor protokolu " + log_ +
                              " drží běžící služba; řádky tohoto běhu jsou jen na standardním "
                              "výstupu.\n");
  EXPECT_EQ(BezZnacek(vystup_.str()).size(), 33u);  // "Zahájeno..." and 4 units of 8 lines
  EXPECT_EQ(std::filesystem::file_size(log_), 0u);
}

TEST_F(RunSwitchTest, WaitsForTheServicesRunAndThenFindsNothingDue) {
  std::optional<tZamekBehu> beh(std::in_place, konfigurace_);  // the service's run
  ASSERT_TRUE(beh->ZkusZamknout());
  tSdilenyVystup vystup, chyby;
  std::ostream v(&vystup), c(&chyby);
  int stav = -1;
  std::thread spravce([&] { stav = JednorazovyBeh(konfigurace_, v, c); });
  bool ceka = false;
  for (int i = 0; i < 5000 && !ceka; ++i) {  // a limit for progress, not a measurement
    ceka = chyby.Text().find("čeká se na jeho dokončení") != std::string::npos;
    if (!ceka) std::this_thread::sleep_for(2ms);
  }
  EXPECT_TRUE(ceka);
  // What the service's run leaves behind: every list imported just now.
  db_->Spust(
      "INSERT INTO CreditCheckInfo VALUES (203, 'now', 'now');\n"
      "INSERT INTO CreditCheckInfo VALUES (703, 'now', 'now');");
  beh.reset();
  spravce.join();
  GlobalniProtokol().NastavSouborProZapis("");

  EXPECT_EQ(stav, 0);
  EXPECT_EQ(BezZnacek(vystup.Text()),
            (tRadky{"Zahájeno zpracování...", NeniTreba(kCzAktivni), NeniTreba(kCzZanikle),
                    NeniTreba(kSkAktivni), NeniTreba(kSkZanikle)}));
  for (const tSeznamBehu* s : kSeznamyBehu) EXPECT_EQ(Pozadavku(*s), 0u);
}

// The executable reads the Config.ini of its own directory. Its exit status says whether every
// due list succeeded; standard error carries the journal line of every unit that ended; the
// metrics file tells the result of each list.
TEST_F(RunSwitchTest, TheExecutableJournalsEveryUnitAndExitsByTheirResults) {
  const std::string program = adresar_ / "vendrel-creditcheck-import";
  const std::string metriky = adresar_ / "creditcheck.prom";
  std::filesystem::copy_file(VENDREL_SLUZBA, program);
  std::ofstream(konfigurace_, std::ios::app) << "[Monitor]\r\nMetricsFile=" << metriky << "\r\n";
  Sim({{"mode", "fault"}, {"param", "Nedostupné"}, {"country", "sk"}, {"operation", "defunct"}});

  tVysledekProcesu v = Proved(adresar_, {program, "-run"});
  EXPECT_EQ(v.Stav, 1) << v.Chyby;
  EXPECT_EQ(BezZnacek(v.Vystup), ZaznamyProtokolu(log_));
  const std::string chyba = ZaznamyProtokolu(log_).back();
  const std::string predpona = "Chyba! Při zpracování došlo k chybě: ";
  ASSERT_EQ(chyba.rfind(predpona, 0), 0u) << chyba;
  EXPECT_EQ(v.Chyby,
            "<6>CZ aktivní subjekty: import dokončen, zapsáno 200 položek, chyb 0\n"
            "<6>CZ zaniklé subjekty: import dokončen, zapsáno 20 položek, chyb 0\n"
            "<6>SK aktivní subjekty: import dokončen, zapsáno 60 položek, chyb 0\n"
            "<3>SK zaniklé subjekty: import selhal: " +
                chyba.substr(predpona.size()) + "\n");

  const std::string vzorky = RozeberMetriky(metriky, adresar_.Cesta());
  for (const char* radek : {
           "vendrel_creditcheck_unit_result{country=SK,list=defunct,result=failed} 1",
           "vendrel_creditcheck_unit_result{country=SK,list=active,result=success} 1",
           "vendrel_creditcheck_unit_rows_written{country=CZ,list=active} 200",
           "vendrel_creditcheck_last_success_timestamp_seconds{country=SK,list=defunct} 0",
           "vendrel_creditcheck_last_run_failed_units{} 1",
           "vendrel_creditcheck_last_run_success{} 0",
       }) {
    EXPECT_NE(vzorky.find(std::string(radek) + "\n"), std::string::npos) << radek << "\n" << vzorky;
  }
  EXPECT_NE(
      vzorky.find("vendrel_creditcheck_last_success_timestamp_seconds{country=CZ,list=active} 1"),
      std::string::npos)
      << vzorky;

  // Again: only the failed list is due, and succeeds now; lists not due count as success.
  Sim({{"mode", "ok"}, {"country", "sk"}, {"operation", "defunct"}});
  v = Proved(adresar_, {program, "/RUN"});
  EXPECT_EQ(v.Stav, 0) << v.Chyby;
  EXPECT_EQ(v.Chyby, "<6>SK zaniklé subjekty: import dokončen, zapsáno 10 položek, chyb 0\n");
  for (const tSeznamBehu* s : kSeznamyBehu) EXPECT_TRUE(CasUlozen(*s));
  EXPECT_NE(
      RozeberMetriky(metriky, adresar_.Cesta()).find("vendrel_creditcheck_last_run_success{} 1\n"),
      std::string::npos);

  // A run that fails as a whole: status 1 and its journal line.
  std::ofstream(konfigurace_) << "[Main]\r\nServer=\r\nDatabase=" << (adresar_ / "chybi.fdb")
                              << "\r\n";
  v = Proved(adresar_, {program, "/run"});
  EXPECT_EQ(v.Stav, 1);
  EXPECT_EQ(v.Chyby.rfind("<3>Běh importu selhal: ", 0), 0u) << v.Chyby;
  EXPECT_NE(v.Chyby.find("chybi.fdb"), std::string::npos) << v.Chyby;
}

}  // namespace
}  // namespace vendrel
