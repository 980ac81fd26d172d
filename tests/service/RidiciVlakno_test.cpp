// The control thread with the service module and a real worker in this process: the manager's
// side is a recorder of the status reports (the seam), the worker's import run is replaced
// through its run hook, and "now" comes from a fixed clock where the schedule matters.
#include "service/RidiciVlakno.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "common/Chyba.h"
#include "creditcheck/Nastaveni.h"
#include "log/Protokol.h"
#include "tests/service/ProcesTestu.h"

namespace vendrel {
namespace {

using namespace std::chrono_literals;
using S = tStavSluzby;
using P = tPozadavekSluzby;
using tStavy = std::vector<S>;

class tZaznamHlaseni : public tHlaseniStavu {
 public:
  void Hlas(tStavSluzby aStav) noexcept override {
    std::lock_guard lock(fZamek);
    fStavy.push_back(aStav);
  }
  tStavy Stavy() const {
    std::lock_guard lock(fZamek);
    return fStavy;
  }
  bool CekejNaPosledni(tStavSluzby aStav) const {
    return CekejNa([&] {
      const auto s = Stavy();
      return !s.empty() && s.back() == aStav;
    });
  }

 private:
  mutable std::mutex fZamek;
  tStavy fStavy;
};

// A gate the replaced import run waits at until the test opens it.
class tBrana {
 public:
  void Cekej() {
    std::unique_lock lock(fZamek);
    fPrichozich++;
    fSignal.wait(lock, [this] { return fOtevrena; });
  }
  void Otevri() {
    {
      std::lock_guard lock(fZamek);
      fOtevrena = true;
    }
    fSignal.notify_all();
  }
  int Prichozich() {
    std::lock_guard lock(fZamek);
    return fPrichozich;
  }

 private:
  std::mutex fZamek;
  std::condition_variable fSignal;
  bool fOtevrena = false;
  int fPrichozich = 0;
};

class RidiciVlakno : public ::testing::Test {
 protected:
  void TearDown() override {
    brana_.Otevri();  // never leave a worker waiting when an assertion failed
    GlobalniProtokol().NastavSouborProZapis("");
    NastavCreditCheckNastaveni({});
  }

  // A worker that reads aImport as its [Import] section; its runs wait at the gate once.
  TVendrelCreditCheckImpService::tVytvorPracovnika Pracovnik(const std::string& aImport) {
    std::ofstream(adresar_ / "Config.ini") << "[Main]\nLog=" << log_ << "\n[Import]\n" << aImport;
    return [this] {
      auto w = std::make_unique<tOdberatCreditCheckThread>(adresar_ / "Config.ini", hodiny_);
      w->NastavBehImportu([this] {
        if (behu_.fetch_add(1) == 0) brana_.Cekej();
        hotovo_.fetch_add(1);
      });
      return w;
    };
  }

  std::vector<std::string> Protokol() const { return RadkyProtokolu(log_); }

  tDocasnyAdresar adresar_;
  const std::string log_ = adresar_ / "protokol.log";
  tPevneHodiny hodiny_{EncodeDateTime({2024, 3, 1, 10, 0, 0, 0})};
  tZaznamHlaseni hlaseni_;
  tBrana brana_;
  std::atomic<int> behu_{0};
  std::atomic<int> hotovo_{0};
};

TEST_F(RidiciVlakno, StartInterrogateAndStopWhileIdle) {
  TVendrelCreditCheckImpService modul(Pracovnik("Time=12:00\n"));
  std::atomic<bool> skoncilo{false};
  tRidiciVlakno r(modul, hlaseni_, [&] { skoncilo = true; });
  r.Start();
  ASSERT_TRUE(hlaseni_.CekejNaPosledni(S::Running));
  ASSERT_TRUE(CekejNa([&] { return Protokol().size() >= 3; }));
  r.Vloz(P::Interrogate);
  r.Vloz(P::Stop);
  r.WaitFor();

  EXPECT_EQ(hlaseni_.Stavy(), (tStavy{S::StartPending, S::Running, S::Running, S::StopPending}));
  EXPECT_TRUE(skoncilo);
  EXPECT_TRUE(r.Spusteno());
  EXPECT_EQ(modul.OdbCreditCheck(), nullptr);
  const auto p = Protokol();
  ASSERT_GE(p.size(), 2u);
  EXPECT_EQ(p[p.size() - 2], "Služba ukončena");
  EXPECT_EQ(p.back(), "");
  EXPECT_EQ(behu_, 0);
}

TEST_F(RidiciVlakno, PauseThenStopEndsWithoutPassingThroughRunning) {
  TVendrelCreditCheckImpService modul(Pracovnik("Time=12:00\n"));
  tRidiciVlakno r(modul, hlaseni_);
  r.Start();
  ASSERT_TRUE(hlaseni_.CekejNaPosledni(S::Running));
  r.Vloz(P::Pause);
  ASSERT_TRUE(hlaseni_.CekejNaPosledni(S::Paused));
  EXPECT_TRUE(modul.OdbCreditCheck()->Pozastaveno());
  r.Vloz(P::Stop);
  r.WaitFor();
  EXPECT_EQ(hlaseni_.Stavy(),
            (tStavy{S::StartPending, S::Running, S::PausePending, S::Paused, S::StopPending}));
  EXPECT_EQ(modul.OdbCreditCheck(), nullptr);
  EXPECT_EQ(Protokol().back(), "");
}

TEST_F(RidiciVlakno, PauseDuringARunLetsItFinishAndTheNextRunWaitsForContinue) {
  // An empty schedule starts a run at every pass of the worker's loop.
  TVendrelCreditCheckImpService modul(Pracovnik("Time=\n"));
  tRidiciVlakno r(modul, hlaseni_);
  r.Start();
  ASSERT_TRUE(CekejNa([&] { return brana_.Prichozich() == 1; }));
  r.Vloz(P::Pause);
  // The control thread is not held up by the run.
  ASSERT_TRUE(hlaseni_.CekejNaPosledni(S::Paused));
  EXPECT_EQ(hotovo_, 0);
  brana_.Otevri();
  ASSERT_TRUE(CekejNa([&] { return hotovo_ == 1; }));
  // Several passes of the loop go by while paused; none may start a run.
  std::this_thread::sleep_for(2500ms);
  EXPECT_EQ(behu_, 1);
  r.Vloz(P::Continue);
  ASSERT_TRUE(hlaseni_.CekejNaPosledni(S::Running));
  EXPECT_TRUE(CekejNa([&] { return hotovo_ >= 2; }));
  r.Vloz(P::Stop);
  r.WaitFor();
  EXPECT_EQ(hlaseni_.Stavy(), (tStavy{S::StartPending, S::Running, S::PausePending, S::Paused,
                                      S::ContinuePending, S::Running, S::StopPending}));
}

TEST_F(RidiciVlakno, StopDuringARunWaitsForItAndRequestsQueuedMeanwhileDoNotResumeTheService) {
  TVendrelCreditCheckImpService modul(Pracovnik("Time=\n"));
  tRidiciVlakno r(modul, hlaseni_);
  r.Start();
  ASSERT_TRUE(CekejNa([&] { return brana_.Prichozich() == 1; }));
  r.Vloz(P::Stop);
  ASSERT_TRUE(hlaseni_.CekejNaPosledni(S::StopPending));
  r.Vloz(P::Pause);
  r.Vloz(P::Continue);
  r.Vloz(P::Interrogate);
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(r.Skoncilo());  // still waiting for the run
  brana_.Otevri();
  r.WaitFor();
  EXPECT_EQ(hlaseni_.Stavy(),
            (tStavy{S::StartPending, S::Running, S::StopPending, S::StopPending}));
  EXPECT_EQ(hotovo_, 1);
  const auto p = Protokol();
  ASSERT_GE(p.size(), 3u);
  EXPECT_EQ(p[p.size() - 3], "Zahájeno zpracování...");
  EXPECT_EQ(p[p.size() - 2], "Služba ukončena");
}

TEST_F(RidiciVlakno, ShutdownEndsTheWorker) {
  TVendrelCreditCheckImpService modul(Pracovnik("Time=12:00\n"));
  tRidiciVlakno r(modul, hlaseni_);
  r.Start();
  ASSERT_TRUE(hlaseni_.CekejNaPosledni(S::Running));
  r.Vloz(P::Shutdown);
  r.WaitFor();
  EXPECT_EQ(hlaseni_.Stavy(), (tStavy{S::StartPending, S::Running, S::StopPending}));
  EXPECT_EQ(modul.OdbCreditCheck(), nullptr);
}

// Standard error (the journal) redirected into a file for the lifetime of the object.
class tZachyceniChyb {
 public:
  explicit tZachyceniChyb(const std::string& aSoubor) : fSoubor(aSoubor) {
    fPuvodni = ::dup(STDERR_FILENO);
    const int fd = ::open(aSoubor.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_GE(::dup2(fd, STDERR_FILENO), 0);
    ::close(fd);
  }
  ~tZachyceniChyb() { Obnov(); }
  std::string Text() {
    Obnov();
    return PrectiSoubor(fSoubor);
  }

 private:
  void Obnov() {
    if (fPuvodni < 0) return;
    ::dup2(fPuvodni, STDERR_FILENO);
    ::close(fPuvodni);
    fPuvodni = -1;
  }
  std::string fSoubor;
  int fPuvodni = -1;
};

TEST_F(RidiciVlakno, AFailedStartIsWrittenToTheJournalAndEndsTheThread) {
  TVendrelCreditCheckImpService modul(
      []() -> std::unique_ptr<tOdberatCreditCheckThread> { throw tChyba("nelze vytvořit"); });
  tZachyceniChyb zurnal(adresar_ / "stderr");
  std::atomic<bool> skoncilo{false};
  tRidiciVlakno r(modul, hlaseni_, [&] { skoncilo = true; });
  r.Start();
  r.WaitFor();
  EXPECT_EQ(zurnal.Text(), "<3>Služba selhala na start: nelze vytvořit\n");
  EXPECT_EQ(hlaseni_.Stavy(), (tStavy{S::StartPending}));
  EXPECT_FALSE(r.Spusteno());
  EXPECT_TRUE(skoncilo);
}

}  // namespace
}  // namespace vendrel
