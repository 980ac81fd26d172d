// The worker with a real thread and real (short) waits; "now" comes from a fixed clock that the
// tests move, and the import run is replaced through the run hook.
#include "service/OdberatCreditCheckThread.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "common/Chyba.h"
#include "creditcheck/Nastaveni.h"
#include "log/Protokol.h"
#include "tests/service/ProtokolTestu.h"

namespace vendrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Builds a moment on day aDen of March 2024 from hour, minute and optional second, so each test
// can set and compare the fixed clock by day and time; for example, Kdy(1, 18, 0) is 1 March 2024
// at 18:00:00.
tDatumCas Kdy(int aDen, int aHodina, int aMinuta, int aSekunda = 0) {
  return EncodeDateTime({2024, 3, aDen, aHodina, aMinuta, aSekunda, 0});
}

class WorkerTest : public ::testing::Test {
 protected:
  // The worker sets the global protocol file and the credit-check settings, so both are reset
  // here. Otherwise a later test would keep writing into this test's deleted log or read its
  // settings.
  void TearDown() override {
    GlobalniProtokol().NastavSouborProZapis("");
    NastavCreditCheckNastaveni({});
  }

  // Each call truncates and rewrites Config.ini, so the worker reads only the latest content.
  void Konfigurace(const std::string& aObsah) { std::ofstream(konfigurace_) << aObsah; }
  // [Main] Log points the protocol into the temporary directory; aImport becomes the body of the
  // [Import] section, for example "Time=12:00\n".
  void KonfiguraceSLogem(const std::string& aImport) {
    Konfigurace("[Main]\nLog=" + log_ + "\n[Import]\n" + aImport);
  }

  // The lines come back without their time stamps; the final "" in the expectations is the empty
  // line written after "Služba ukončena".
  std::vector<std::string> Protokol() const { return RadkyProtokolu(log_); }
  std::size_t PocetRadku() const { return Protokol().size(); }

  // Polls every 10 ms up to 2000 times (about 20 s). One last check follows, so a condition that
  // turns true at the very end still counts.
  static bool CekejNa(const std::function<bool()>& aPodminka) {
    // A generous limit for progress, not a measurement.
    for (int i = 0; i < 2000; ++i) {
      if (aPodminka()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return aPodminka();
  }

  tDocasnyAdresar adresar_;
  const std::string konfigurace_ = adresar_ / "Config.ini";
  const std::string log_ = adresar_ / "protokol.log";
  // The worker reads "now" from this clock. It starts at 1 March 10:00, and tests move it with
  // Nastav while the worker thread runs.
  tPevneHodiny hodiny_{Kdy(1, 10, 0)};
  // Incremented by the replaced import run on the worker thread while the test thread reads it,
  // hence atomic.
  std::atomic<int> behu_{0};
};

using tRadky = std::vector<std::string>;

TEST_F(WorkerTest, StartUpLinesThenStopWhileIdle) {
  // The times are logged sorted and the invalid "nonsense" entry is dropped. From 10:00 the next
  // slot is 18:00 on the same day.
  KonfiguraceSLogem("Time=18:00 6:00 nonsense\n");
  tOdberatCreditCheckThread w(konfigurace_, hodiny_);
  w.NastavBehImportu([this] { ++behu_; });
  w.Start();
  // Three lines (start, configuration, planning) mean the worker has planned before Terminate is
  // sent.
  ASSERT_TRUE(CekejNa([&] { return PocetRadku() >= 3; }));
  w.Terminate();
  w.WaitFor();
  EXPECT_EQ(Protokol(),
            (tRadky{"Služba spuštěna (verze 22.84)", "Konfigurace: zpracování v 06:00 18:00",
                    "Import dat - naplánováno na 01.03.2024 18:00:00", "Služba ukončena", ""}));
  EXPECT_EQ(behu_, 0);
  EXPECT_EQ(w.NejblizsiZacatekImport(), Kdy(1, 18, 0));
}

TEST_F(WorkerTest, PlanningAtMidnightShowsTheDateOnly) {
  KonfiguraceSLogem("Time=0:00\n");
  // From 23:30 on day 1 the next 0:00 is midnight on day 2, which the planning line shows as a
  // bare date.
  hodiny_.Nastav(Kdy(1, 23, 30));
  tOdberatCreditCheckThread w(konfigurace_, hodiny_);
  w.Start();
  ASSERT_TRUE(CekejNa([&] { return PocetRadku() >= 3; }));
  w.Terminate();
  w.WaitFor();
  EXPECT_EQ(Protokol().at(2), "Import dat - naplánováno na 02.03.2024");
}

TEST_F(WorkerTest, EmptyScheduleRunsAtEveryPassWithoutPlanningLines) {
  // With an empty Time there is no planned moment. Every pass runs the import, no planning line is
  // written, and NejblizsiZacatekImport stays -1.
  KonfiguraceSLogem("Time=\n");
  tOdberatCreditCheckThread w(konfigurace_, hodiny_);
  w.NastavBehImportu([this] { ++behu_; });
  w.Start();
  ASSERT_TRUE(CekejNa([&] { return behu_ >= 3; }));
  w.Terminate();
  w.WaitFor();
  const tRadky r = Protokol();
  ASSERT_GE(r.size(), 4u);
  EXPECT_EQ(r[0], "Služba spuštěna (verze 22.84)");
  EXPECT_EQ(r[1], "Konfigurace: zpracování v ");
  for (std::size_t i = 2; i + 2 < r.size(); ++i) EXPECT_EQ(r[i], "Zahájeno zpracování...");
  // The two leading and two trailing lines are excluded. This shows exactly one "Zahájeno
  // zpracování..." line per run.
  EXPECT_EQ(static_cast<int>(r.size()) - 4, behu_.load());
  EXPECT_EQ(r[r.size() - 2], "Služba ukončena");
  EXPECT_EQ(r.back(), "");
  EXPECT_EQ(w.NejblizsiZacatekImport(), -1);
}

TEST_F(WorkerTest, FailingRunLogsPlanningLineBeforeBareError) {
  KonfiguraceSLogem("Time=12:00\n");
  // At 11:59 the worker plans 12:00 today; moving the clock to 12:00:30 then makes it due.
  hodiny_.Nastav(Kdy(1, 11, 59));
  tOdberatCreditCheckThread w(konfigurace_, hodiny_);
  w.NastavBehImportu([this] {
    ++behu_;
    throw tChyba("unable to complete network request to host \"db\"");
  });
  w.Start();
  ASSERT_TRUE(CekejNa([&] { return PocetRadku() >= 3; }));
  hodiny_.Nastav(Kdy(1, 12, 0, 30));
  // Six lines are the three start lines, the run line, tomorrow's planning line and the exception
  // text. The replanning is logged before the error, and the error has no prefix.
  ASSERT_TRUE(CekejNa([&] { return PocetRadku() >= 6; }));
  w.Terminate();
  w.WaitFor();
  EXPECT_EQ(Protokol(),
            (tRadky{"Služba spuštěna (verze 22.84)", "Konfigurace: zpracování v 12:00",
                    "Import dat - naplánováno na 01.03.2024 12:00:00", "Zahájeno zpracování...",
                    "Import dat - naplánováno na 02.03.2024 12:00:00",
                    "unable to complete network request to host \"db\"", "Služba ukončena", ""}));
  EXPECT_EQ(behu_, 1);  // the next run waits for tomorrow
}

TEST_F(WorkerTest, PauseAcrossPlannedTimeThenContinueGivesExactlyOneRun) {
  KonfiguraceSLogem("Time=12:00\n");
  hodiny_.Nastav(Kdy(1, 11, 0));
  tOdberatCreditCheckThread w(konfigurace_, hodiny_);
  w.NastavBehImportu([this] { ++behu_; });
  w.Start();
  ASSERT_TRUE(CekejNa([&] { return PocetRadku() >= 3; }));
  // While paused, a due time is neither run nor replanned.
  w.NastavPozastaveno(true);
  EXPECT_TRUE(w.Pozastaveno());
  // Lets a pass that read the flag just before the pause finish reading the clock too.
  std::this_thread::sleep_for(500ms);
  hodiny_.Nastav(Kdy(1, 12, 30));
  std::this_thread::sleep_for(2500ms);  // a few passes while paused
  EXPECT_EQ(behu_, 0);
  EXPECT_EQ(w.NejblizsiZacatekImport(), Kdy(1, 12, 0));  // paused: nothing replanned

  w.NastavPozastaveno(false);
  // After Continue, the overdue 12:00 slot runs once and the worker plans 2 March, so later passes
  // find nothing due.
  ASSERT_TRUE(CekejNa([&] { return behu_ >= 1; }));
  std::this_thread::sleep_for(2500ms);  // further passes must not run again
  w.Terminate();
  w.WaitFor();
  EXPECT_EQ(behu_, 1);
  const tRadky r = Protokol();
  // Seven lines: three start lines, the run, the replanning, the shutdown line and the trailing
  // empty line.
  ASSERT_EQ(r.size(), 7u);
  EXPECT_EQ(r[3], "Zahájeno zpracování...");
  EXPECT_EQ(r[4], "Import dat - naplánováno na 02.03.2024 12:00:00");
  EXPECT_EQ(r[5], "Služba ukončena");
}

TEST_F(WorkerTest, StopDuringRunLetsTheRunEndThenWritesShutdownLines) {
  KonfiguraceSLogem("Time=12:00\n");
  hodiny_.Nastav(Kdy(1, 11, 59));
  tOdberatCreditCheckThread w(konfigurace_, hodiny_);
  std::atomic<bool> bezi{false}, videlUkonceni{false};
  // The run spins until Terminated() is true, so Terminate does not abort it. WaitFor can only
  // return after the run has seen the flag and returned.
  w.NastavBehImportu([&] {
    bezi = true;
    while (!w.Terminated()) std::this_thread::sleep_for(5ms);
    videlUkonceni = true;
  });
  w.Start();
  ASSERT_TRUE(CekejNa([&] { return PocetRadku() >= 3; }));
  hodiny_.Nastav(Kdy(1, 12, 0));  // exactly the planned time is due
  ASSERT_TRUE(CekejNa([&] { return bezi.load(); }));
  w.Terminate();
  w.WaitFor();
  EXPECT_TRUE(videlUkonceni);
  const tRadky r = Protokol();
  ASSERT_EQ(r.size(), 7u);
  EXPECT_EQ(r[3], "Zahájeno zpracování...");
  EXPECT_EQ(r[4], "Import dat - naplánováno na 02.03.2024 12:00:00");
  EXPECT_EQ(r[5], "Služba ukončena");
  EXPECT_EQ(r[6], "");
}

TEST_F(WorkerTest, ErrorOutsideTheCommonTypesLeavesTheLoopWithShutdownLines) {
  KonfiguraceSLogem("Time=\n");
  tOdberatCreditCheckThread w(konfigurace_, hodiny_);
  // An exception of a non-standard type (an int) ends the loop by itself without Terminate. No
  // error line is logged, but the shutdown lines still are.
  w.NastavBehImportu([] { throw 42; });
  w.Start();
  w.WaitFor();  // the thread ends by itself
  EXPECT_EQ(Protokol(), (tRadky{"Služba spuštěna (verze 22.84)", "Konfigurace: zpracování v ",
                                "Zahájeno zpracování...", "Služba ukončena", ""}));
}

TEST_F(WorkerTest, UnreadableConfigurationEndsTheWorkerWithNothingLoggedButAJournalLine) {
  // Each case makes the configuration unreadable in its own way, with the text the journal message
  // must contain.
  const struct {
    const char* pripad;
    std::function<void()> priprav;
    const char* zprava;
  } pripady[] = {
      {"bad password pair",
       [&] { Konfigurace("[Main]\nLog=" + log_ + "\nPasswordNr=7\nPassword=4G\n"); },
       "Heslo v konfiguraci není platné"},
      {"not a regular file", [&] { ASSERT_EQ(::mkfifo(konfigurace_.c_str(), 0600), 0); },
       "není obyčejný soubor"},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.pripad);
    // Clears the previous case's file; mkfifo fails if the path already exists.
    fs::remove(konfigurace_);
    p.priprav();
    tOdberatCreditCheckThread w(konfigurace_, hodiny_);
    w.NastavBehImportu([this] { ++behu_; });
    ::testing::internal::CaptureStderr();
    w.Start();
    w.WaitFor();  // ends without Terminate
    const std::string chyby = ::testing::internal::GetCapturedStderr();
    // The worker stops before opening its protocol, so no log file exists and no run happens.
    EXPECT_FALSE(fs::exists(log_));
    EXPECT_EQ(behu_, 0);
    // rfind with position 0 tests that stderr starts with the journal line for this configuration
    // path.
    EXPECT_EQ(chyby.rfind("<3>Konfiguraci " + konfigurace_ + " nelze načíst", 0), 0u) << chyby;
    EXPECT_NE(chyby.find(p.zprava), std::string::npos) << chyby;
  }
}

// With no configuration file the worker still runs with its construction values. The strings stay
// empty, the two delays stay 600 and 43200 minutes, and no protocol file is set, so the directory
// stays empty.
TEST_F(WorkerTest, WithoutConfigFileTheCreationValuesStayAndNothingIsLogged) {
  tOdberatCreditCheckThread w(konfigurace_, hodiny_);
  w.NastavBehImportu([this] { ++behu_; });
  w.Start();
  ASSERT_TRUE(CekejNa([&] { return behu_ >= 1; }));  // empty schedule: a run at every pass
  w.Terminate();
  w.WaitFor();
  EXPECT_EQ(w.DatabaseServer() + w.DatabaseName() + w.DatabaseUser() + w.DatabasePassword() +
                w.DatabaseRole() + w.Log(),
            "");
  EXPECT_EQ(w.DataMinProdlevaMinut(), 600);
  EXPECT_EQ(w.ZanikMinProdlevaMinut(), 43200);
  EXPECT_EQ(w.StagingBatch(), kVychoziStagingBatch);
  EXPECT_EQ(GlobalniProtokol().JmenoSouboru(), "");
  EXPECT_TRUE(fs::is_empty(adresar_.Cesta()));
}

TEST_F(WorkerTest, ReadsEveryConfigurationKey) {
  // Section and key names are matched regardless of case. "0x3C" is read as hexadecimal 60, "abc"
  // leaves the default 43200, StagingBatch=0 is raised to 1, and an empty server stays empty.
  Konfigurace(
      "[main]\nserver=\ndatabase=/data/erp.fdb\nLoginName=IMPORT\nPasswordNr=12345\n"
      "Password=EE3F1BD38443F49CD93A40D3\nRole=R1\nlog=" +
      log_ +
      "\n[IMPORT]\nDataMinProdlevaMinut=0x3C\nZanikMinProdlevaMinut=abc\nStagingBatch=0\n"
      "[CreditCheck]\nUrlCZ=https://127.0.0.1:8443/cz\nUrlSK=https://127.0.0.1:8443/sk\n"
      "CaFile=/etc/ca.pem\nVerifyCertificate=0\nTimeoutMs=1500\nMaxUnpackedMB=2\n"
      "DownloadTimeLimit=90\n");
  tOdberatCreditCheckThread w(konfigurace_, hodiny_);
  w.Start();
  ASSERT_TRUE(CekejNa([&] { return PocetRadku() >= 3; }));
  w.Terminate();
  w.WaitFor();
  // No Time key is present, so the default schedule of 23:00 applies.
  EXPECT_EQ(Protokol().at(1), "Konfigurace: zpracování v 23:00");  // no Time key: the default
  EXPECT_EQ(w.DatabaseServer(), "");
  EXPECT_EQ(w.DatabaseName(), "/data/erp.fdb");
  EXPECT_EQ(w.DatabaseUser(), "IMPORT");
  EXPECT_EQ(w.DatabasePassword(), "Heslo žluť");
  EXPECT_EQ(w.DatabaseRole(), "R1");
  EXPECT_EQ(w.Log(), log_);
  EXPECT_EQ(w.DataMinProdlevaMinut(), 60);
  EXPECT_EQ(w.ZanikMinProdlevaMinut(), 43200);
  EXPECT_EQ(w.StagingBatch(), 1);
  const tCreditCheckNastaveni cc = CreditCheckNastaveni();
  EXPECT_EQ(cc.UrlCZ, "https://127.0.0.1:8443/cz");
  EXPECT_EQ(cc.UrlSK, "https://127.0.0.1:8443/sk");
  EXPECT_EQ(cc.CaFile, "/etc/ca.pem");
  EXPECT_FALSE(cc.VerifyCertificate);
  EXPECT_EQ(cc.TimeoutMs, 1500);
  // MaxUnpackedMB is in megabytes; 2 becomes 2 << 20 = 2097152 bytes.
  EXPECT_EQ(cc.MaxRozbalenoB, 2u << 20);
  EXPECT_EQ(cc.DownloadTimeLimitS, 90);
}

TEST_F(WorkerTest, StartTwiceIsRefused) {
  tOdberatCreditCheckThread w(konfigurace_, hodiny_);
  w.NastavBehImportu([] {});
  w.Start();
  // While the first thread runs, a second Start throws tChyba; Terminate and WaitFor then end the
  // first thread.
  EXPECT_THROW(w.Start(), tChyba);
  w.Terminate();
  w.WaitFor();
}

}  // namespace
}  // namespace vendrel
