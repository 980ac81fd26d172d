// The executable itself: switches, and the service mode controlled by signals, with its
// status reports received on a notification socket as systemd would receive them.
#include "service/Hostitel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/service/ProcesTestu.h"
#include "tests/service/ProtokolTestu.h"
#include "tests/service/SluzbaTestu.h"

namespace vendrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(Hostitel, SwitchesStartWithSlashOrDashInAnyLetterCase) {
  EXPECT_TRUE(JePrepinac("/SCRAMBLE", "SCRAMBLE"));
  EXPECT_TRUE(JePrepinac("-scramble", "SCRAMBLE"));
  EXPECT_TRUE(JePrepinac("/ScRaMbLe", "SCRAMBLE"));
  EXPECT_FALSE(JePrepinac("SCRAMBLE", "SCRAMBLE"));
  EXPECT_FALSE(JePrepinac("--scramble", "SCRAMBLE"));
  EXPECT_FALSE(JePrepinac("/SCRAMBLEX", "SCRAMBLE"));
  EXPECT_FALSE(JePrepinac("", "SCRAMBLE"));
}

// Runs a shell command; its standard output and exit status.
std::pair<std::string, int> Spust(const std::string& aPrikaz) {
  std::FILE* p = ::popen(aPrikaz.c_str(), "r");
  if (!p) return {"", -1};
  std::string vystup;
  char buf[256];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) vystup.append(buf, n);
  const int stav = ::pclose(p);
  return {vystup, WIFEXITED(stav) ? WEXITSTATUS(stav) : -1};
}

TEST(Hostitel, ScramblePrintsTheConfigValue) {
  const std::string bin = VENDREL_SLUZBA;
  const struct {
    std::string prikaz;
    std::string vystup;
    int stav;
  } pripady[] = {
      {bin + " /SCRAMBLE 12345 'Heslo žluť'", "EE761AD5575364F3242444AD\n", 0},
      {"printf 'Heslo žluť\\n' | " + bin + " -scramble 0x3039", "EE761AD5575364F3242444AD\n", 0},
      {bin + " /scramble 0 ''", "\n", 0},
      {bin + " /SCRAMBLE abc heslo 2>/dev/null", "", 1},
      {bin + " /SCRAMBLE 2>/dev/null", "", 1},
      {bin + " /SCRAMBLE 1 a b 2>/dev/null", "", 1},
      // Typed in a Latin-2 terminal, or nothing at all: nothing to put into Config.ini.
      {"printf 'Heslo \\276\\n' | " + bin + " /SCRAMBLE 1 2>/dev/null", "", 1},
      {"printf '\\n' | " + bin + " /SCRAMBLE 1 2>/dev/null", "", 1},
      {bin + " /SCRAMBLE 1 </dev/null 2>/dev/null", "", 1},
  };
  for (const auto& p : pripady) {
    EXPECT_EQ(Spust(p.prikaz), std::make_pair(p.vystup, p.stav)) << p.prikaz;
  }
}

// On a terminal the password is typed without echo, and the terminal gets its echo back however
// the program ends: after the password, and when Ctrl+C (SIGINT) or SIGTERM ends the wait.
TEST(Hostitel, ScrambleReadsATerminalWithoutEchoAndRestoresIt) {
  for (const int signal : {0, SIGINT, SIGTERM}) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(master);
      ::dup2(slave, 0);
      ::dup2(slave, 1);
      ::dup2(slave, 2);
      ::execl(VENDREL_SLUZBA, VENDREL_SLUZBA, "/SCRAMBLE", "12345", nullptr);
      ::_exit(127);
    }
    std::string vystup;
    char blok[256];
    const auto cti = [&](const std::string& aDo) {
      return CekejNa([&] {
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        for (ssize_t n; (n = ::read(master, blok, sizeof blok)) > 0;) vystup.append(blok, n);
        return vystup.find(aDo) != std::string::npos;
      });
    };
    ASSERT_TRUE(cti("Heslo (nezobrazuje se): ")) << vystup;
    // The prompt comes before the echo is switched off: wait until it is.
    struct termios t;
    ASSERT_TRUE(CekejNa([&] { return ::tcgetattr(slave, &t) == 0 && !(t.c_lflag & ECHO); }));
    if (signal == 0) {
      const std::string heslo = "Heslo žluť\n";
      ASSERT_EQ(::write(master, heslo.data(), heslo.size()), static_cast<ssize_t>(heslo.size()));
      EXPECT_TRUE(cti("EE761AD5575364F3242444AD")) << vystup;
    } else {
      ::kill(pid, signal);
    }
    int stav = 0;
    ::waitpid(pid, &stav, 0);
    ASSERT_EQ(::tcgetattr(slave, &t), 0);
    EXPECT_TRUE(t.c_lflag & ECHO) << "signal " << signal;
    EXPECT_EQ(vystup.find("žluť"), std::string::npos) << vystup;
#if !defined(__SANITIZE_THREAD__)
    // (ThreadSanitizer delivers signals through its own handler and may end the child another
    // way; the echo restored above is what counts there.)
    EXPECT_TRUE(signal == 0 ? WIFEXITED(stav) && WEXITSTATUS(stav) == 0
                            : WIFSIGNALED(stav) && WTERMSIG(stav) == signal)
        << "signal " << signal;
#endif
    ::close(master);
    ::close(slave);
  }
}

class HostitelBeh : public ::testing::TestWithParam<int> {
 protected:
  std::vector<std::string> Radky() const { return RadkyProtokolu(adresar_ / "protokol.log"); }

  tDocasnyAdresar adresar_;
  const std::string cas_ = CasDaleko();
};

// Config.ini lies beside the executable, so the test runs a copy in its own directory.
TEST_P(HostitelBeh, ForegroundRunStopsOnSignalWithShutdownLinesAndStatusZero) {
  const std::string bin = adresar_ / "vendrel-creditcheck-import";
  fs::copy_file(VENDREL_SLUZBA, bin);
  std::ofstream(adresar_ / "Config.ini") << "[Main]\r\nLog=" << (adresar_ / "protokol.log")
                                         << "\r\n[Import]\r\nTime=" << cas_ << "\r\n";

  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::execl(bin.c_str(), bin.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  bool spusteno = false;
  for (int i = 0; i < 2000 && !spusteno; ++i) {  // a limit for progress, not a measurement
    spusteno = Radky().size() >= 3;
    if (!spusteno) std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(::kill(pid, GetParam()), 0);
  int stav = 0;
  ASSERT_EQ(::waitpid(pid, &stav, 0), pid);
  ASSERT_TRUE(spusteno);
  EXPECT_TRUE(WIFEXITED(stav) && WEXITSTATUS(stav) == 0) << stav;

  const auto r = Radky();
  ASSERT_GE(r.size(), 5u);
  EXPECT_EQ(r[0], "Služba spuštěna (verze 22.84)");
  EXPECT_EQ(r[1], "Konfigurace: zpracování v " + cas_);
  EXPECT_EQ(r[2].rfind("Import dat - naplánováno na ", 0), 0u) << r[2];
  EXPECT_EQ(r[r.size() - 2], "Služba ukončena");
  EXPECT_EQ(r.back(), "");
}

INSTANTIATE_TEST_SUITE_P(Signaly, HostitelBeh, ::testing::Values(SIGTERM, SIGINT));

TEST(Hostitel, HelpVersionAndUnknownSwitches) {
  tDocasnyAdresar adresar;
  for (const char* napoveda : {"/help", "-h", "--help", "/?", "-HELP"}) {
    const auto v = Proved(adresar, {VENDREL_SLUZBA, napoveda});
    EXPECT_EQ(v.Stav, 0) << napoveda;
    EXPECT_EQ(v.Vystup, Napoveda()) << napoveda;
  }
  for (const char* verze : {"--version", "/VERSION", "-version"}) {
    const auto v = Proved(adresar, {VENDREL_SLUZBA, verze});
    EXPECT_EQ(v.Stav, 0) << verze;
    EXPECT_EQ(v.Vystup, "vendrel-creditcheck-import 22.84\n") << verze;
  }
  for (const char* spatny : {"/INSTAL", "---help", "install", "/??"}) {
    const auto v = Proved(adresar, {VENDREL_SLUZBA, spatny});
    EXPECT_EQ(v.Stav, 2) << spatny;
    EXPECT_EQ(v.Vystup, "");
    EXPECT_NE(v.Chyby.find(Napoveda()), std::string::npos) << spatny;
  }
}

// A Config.ini that cannot be used ends the service before READY=1 with status 78 and the
// reason in the journal; a usable one with a typo in Time or an empty schedule starts, and the
// journal names what is wrong.
TEST_F(SluzbaPodSystemd, ConfigurationIsCheckedBeforeReady) {
  Konfigurace("[Main]\r\nPassword=4G\r\n");
  Spust();
  EXPECT_EQ(Konec(), kStavChybnaKonfigurace);
  // The status shows the reason; READY=1 never comes.
  const auto zpravy = notifikace_.Prijmi(1);
  ASSERT_EQ(zpravy.size(), 1u);
  EXPECT_EQ(zpravy[0].rfind("STATUS=Chybná konfigurace: ", 0), 0u) << zpravy[0];
  const std::string chyby = PrectiSoubor(adresar_ / "stderr");
  EXPECT_EQ(chyby.rfind("<3>Konfiguraci " + std::string(adresar_ / "Config.ini") +
                            " nelze použít, služba se nespustí: ",
                        0),
            0u)
      << chyby;
  EXPECT_EQ(std::count(chyby.begin(), chyby.end(), '\n'), 1) << chyby;

  for (const auto& [time, varovani] : {
           std::pair{std::string("23.00"),
                     std::string("<4>Rozvrh (Time): položku \"23.00\" nelze přečíst, přeskakuje "
                                 "se\n<4>Rozvrh (Time): je prázdný: import se spouští při "
                                 "každém průchodu, asi jednou za sekundu\n")},
           std::pair{cas_ + " 7:6O", std::string("<4>Rozvrh (Time): položku \"7:6O\" nelze "
                                                 "přečíst, přeskakuje se\n")},
       }) {
    // No database: a run every second fails to attach, which must not stop the service.
    Konfigurace("[Import]\r\nTime=" + time +
                "\r\n[Main]\r\nServer=\r\nDatabase=" + std::string(adresar_ / "none.fdb") + "\r\n");
    Spust();
    EXPECT_EQ(notifikace_.Prijmi(2), (tZpravy{kSpousti, kBezi})) << time;
    Posli(SIGTERM);
    EXPECT_EQ(notifikace_.Prijmi(2), (tZpravy{kUkoncuje, kZastavena}));
    EXPECT_EQ(Konec(), 0);
    const std::string zurnal = PrectiSoubor(adresar_ / "stderr");
    EXPECT_EQ(zurnal.substr(0, varovani.size()), varovani) << zurnal;
  }

  std::filesystem::remove(adresar_ / "Config.ini");
  Spust();
  EXPECT_EQ(notifikace_.Prijmi(2), (tZpravy{kSpousti, kBezi}));
  Posli(SIGTERM);
  EXPECT_EQ(Konec(), 0);
  EXPECT_EQ(
      PrectiSoubor(adresar_ / "stderr")
          .rfind("<4>Konfigurace " + std::string(adresar_ / "Config.ini") + ": soubor neexistuje; ",
                 0),
      0u);
}

TEST_F(SluzbaPodSystemd, StartPauseInterrogateContinueAndStopAreReported) {
  Konfigurace("[Import]\r\nTime=" + cas_ + "\r\n");
  Spust();
  EXPECT_EQ(notifikace_.Prijmi(2), (tZpravy{kSpousti, kBezi}));
  Posli(SIGUSR1);
  EXPECT_EQ(notifikace_.Prijmi(2), (tZpravy{kPozastavuje, kPozastavena}));
  Posli(SIGHUP);
  EXPECT_EQ(notifikace_.Prijmi(1), (tZpravy{kPozastavena}));
  Posli(SIGUSR2);
  EXPECT_EQ(notifikace_.Prijmi(2), (tZpravy{kObnovuje, kBezi}));
  Posli(SIGTERM);
  EXPECT_EQ(notifikace_.Prijmi(2), (tZpravy{kUkoncuje, kZastavena}));
  EXPECT_EQ(Konec(), 0);
  EXPECT_EQ(PrectiSoubor(adresar_ / "stderr"),
            "<5>Služba pozastavena: nový běh importu se nespustí\n<5>Služba obnovena\n");

  const auto r = Protokol();
  ASSERT_GE(r.size(), 5u);
  EXPECT_EQ(r[0], "Služba spuštěna (verze 22.84)");
  EXPECT_EQ(r[1], "Konfigurace: zpracování v " + cas_);
  EXPECT_EQ(r[r.size() - 2], "Služba ukončena");
  EXPECT_EQ(r.back(), "");
}

TEST_F(SluzbaPodSystemd, StopWhilePausedNeverReportsRunningAgain) {
  Konfigurace("[Import]\r\nTime=" + cas_ + "\r\n");
  Spust();
  EXPECT_EQ(notifikace_.Prijmi(2), (tZpravy{kSpousti, kBezi}));
  Posli(SIGUSR1);
  EXPECT_EQ(notifikace_.Prijmi(2), (tZpravy{kPozastavuje, kPozastavena}));
  Posli(SIGINT);
  EXPECT_EQ(notifikace_.Prijmi(2), (tZpravy{kUkoncuje, kZastavena}));
  EXPECT_EQ(Konec(), 0);
  EXPECT_EQ(Protokol().back(), "");
}

TEST_F(SluzbaPodSystemd, ARefusedStatusReportGoesToTheJournalAndTheServiceRunsOn) {
  Konfigurace("[Import]\r\nTime=" + cas_ + "\r\n");
  Spust(adresar_ / "no-such-socket");
  ASSERT_TRUE(CekejNaRadky(log_, 3));
  Posli(SIGTERM);
  EXPECT_EQ(Konec(), 0);
  const std::string chyby = PrectiSoubor(adresar_ / "stderr");
  EXPECT_EQ(chyby.rfind("<3>Stav služby nelze ohlásit systemd: ", 0), 0u) << chyby;
  EXPECT_EQ(Protokol().back(), "");
}

}  // namespace
}  // namespace vendrel
