// The executable itself: switches, and the service mode controlled by signals, with its
// status reports received on a notification socket as systemd would receive them.
#include "service/Hostitel.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "db/IBDatabase.h"
#include "db/IBSupp.h"
#include "tests/service/DatabazeTestu.h"
#include "tests/service/ProcesTestu.h"
#include "tests/service/ProtokolTestu.h"
#include "tests/support/TestDatabase.h"
#include "tools/sim/Certifikat.h"
#include "tools/sim/Nastaveni.h"
#include "tools/sim/Simulator.h"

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
  };
  for (const auto& p : pripady) {
    EXPECT_EQ(Spust(p.prikaz), std::make_pair(p.vystup, p.stav)) << p.prikaz;
  }
}

class HostitelBeh : public ::testing::TestWithParam<int> {
 protected:
  std::vector<std::string> Radky() const { return RadkyProtokolu(adresar_ / "protokol.log"); }

  tDocasnyAdresar adresar_;
};

// Config.ini lies beside the executable, so the test runs a copy in its own directory.
TEST_P(HostitelBeh, ForegroundRunStopsOnSignalWithShutdownLinesAndStatusZero) {
  const std::string bin = adresar_ / "vendrel-creditcheck-import";
  fs::copy_file(VENDREL_SLUZBA, bin);
  std::ofstream(adresar_ / "Config.ini")
      << "[Main]\r\nLog=" << (adresar_ / "protokol.log") << "\r\n[Import]\r\nTime=12:00\r\n";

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
  EXPECT_EQ(r[1], "Konfigurace: zpracování v 12:00");
  EXPECT_EQ(r[2].rfind("Import dat - naplánováno na ", 0), 0u) << r[2];
  EXPECT_EQ(r[r.size() - 2], "Služba ukončena");
  EXPECT_EQ(r.back(), "");
}

INSTANTIATE_TEST_SUITE_P(Signaly, HostitelBeh, ::testing::Values(SIGTERM, SIGINT));

TEST(Hostitel, HelpAndUnknownSwitches) {
  tDocasnyAdresar adresar;
  auto v = Proved(adresar, {VENDREL_SLUZBA, "/help"});
  EXPECT_EQ(v.Stav, 0);
  EXPECT_EQ(v.Vystup, Napoveda());
  for (const char* spatny : {"/INSTAL", "--help", "install"}) {
    v = Proved(adresar, {VENDREL_SLUZBA, spatny});
    EXPECT_EQ(v.Stav, 2) << spatny;
    EXPECT_EQ(v.Vystup, "");
    EXPECT_NE(v.Chyby.find(Napoveda()), std::string::npos) << spatny;
  }
}

// The receiving end of sd_notify: a datagram socket whose path the service gets as
// NOTIFY_SOCKET.
class tNotifikace {
 public:
  explicit tNotifikace(std::string aCesta) : fCesta(std::move(aCesta)) {
    fFd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    EXPECT_GE(fFd, 0) << std::strerror(errno);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, fCesta.c_str(), sizeof a.sun_path - 1);
    EXPECT_EQ(::bind(fFd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << std::strerror(errno);
  }
  ~tNotifikace() { ::close(fFd); }
  tNotifikace(const tNotifikace&) = delete;
  tNotifikace& operator=(const tNotifikace&) = delete;

  const std::string& Cesta() const { return fCesta; }

  // The next report; empty when none came within a generous limit (progress, not timing).
  std::optional<std::string> Prijmi() {
    pollfd p{fFd, POLLIN, 0};
    if (::poll(&p, 1, 60000) != 1) return std::nullopt;
    char buf[4096];
    const ssize_t n = ::recv(fFd, buf, sizeof buf, 0);
    if (n < 0) return std::nullopt;
    return std::string(buf, static_cast<std::size_t>(n));
  }

  // The next aPocet reports.
  std::vector<std::string> Prijmi(std::size_t aPocet) {
    std::vector<std::string> v;
    while (v.size() < aPocet) {
      auto z = Prijmi();
      if (!z) break;
      v.push_back(*z);
    }
    return v;
  }

 private:
  std::string fCesta;
  int fFd = -1;
};

using tZpravy = std::vector<std::string>;

const std::string kSpousti = "STATUS=Služba se spouští";
const std::string kBezi = "READY=1\nSTATUS=Služba běží";
const std::string kPozastavuje = "STATUS=Služba se pozastavuje";
const std::string kPozastavena = "STATUS=Služba je pozastavena";
const std::string kObnovuje = "STATUS=Služba se obnovuje";
const std::string kUkoncuje = "STOPPING=1\nSTATUS=Služba se ukončuje";
const std::string kZastavena = "STATUS=Služba je zastavena";

// The executable copied beside its own Config.ini, run as the service with NOTIFY_SOCKET.
class SluzbaPodSystemd : public ::testing::Test {
 protected:
  void SetUp() override { fs::copy_file(VENDREL_SLUZBA, bin_); }

  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      PockejNaProces(pid_);
    }
  }

  void Konfigurace(const std::string& aDalsi) {
    std::ofstream(adresar_ / "Config.ini") << "[Main]\r\nLog=" << log_ << "\r\n" << aDalsi;
  }

  void Spust(const std::string& aNotifySocket) {
    pid_ = SpustProces({bin_}, ProstrediS({"NOTIFY_SOCKET=" + aNotifySocket}), adresar_ / "stdout",
                       adresar_ / "stderr");
  }
  void Spust() { Spust(notifikace_.Cesta()); }

  void Posli(int aSignal) { ASSERT_EQ(::kill(pid_, aSignal), 0); }

  int Konec() {
    const int stav = PockejNaProces(pid_);
    pid_ = -1;
    return stav;
  }

  std::vector<std::string> Protokol() const { return RadkyProtokolu(log_); }

  tDocasnyAdresar adresar_;
  const std::string bin_ = adresar_ / "vendrel-creditcheck-import";
  const std::string log_ = adresar_ / "protokol.log";
  tNotifikace notifikace_{adresar_ / "notify"};
  pid_t pid_ = -1;
};

TEST_F(SluzbaPodSystemd, StartPauseInterrogateContinueAndStopAreReported) {
  Konfigurace("[Import]\r\nTime=12:00\r\n");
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
  EXPECT_EQ(PrectiSoubor(adresar_ / "stderr"), "");

  const auto r = Protokol();
  ASSERT_GE(r.size(), 5u);
  EXPECT_EQ(r[0], "Služba spuštěna (verze 22.84)");
  EXPECT_EQ(r[1], "Konfigurace: zpracování v 12:00");
  EXPECT_EQ(r[r.size() - 2], "Služba ukončena");
  EXPECT_EQ(r.back(), "");
}

TEST_F(SluzbaPodSystemd, StopWhilePausedNeverReportsRunningAgain) {
  Konfigurace("[Import]\r\nTime=12:00\r\n");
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
  Konfigurace("[Import]\r\nTime=12:00\r\n");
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

namespace vendrel {
namespace {

// Stop during an import run: the real run against a database on the Firebird server and the
// substitute CreditCheck service, whose Czech list of active subjects stalls for a while.
TEST_F(SluzbaPodSystemd, StopDuringALongRunWaitsForTheRunToWindDown) {
  test::tTestDatabase db(test::tPripojeni::Tcp);
  sim::tNastaveni nastaveni;
  sim::PouzijRezim(nastaveni, "cz:active:slow:3");
  const sim::tCestyCertifikatu certifikat = sim::PripravCertifikat(adresar_.Cesta() / "sim");
  sim::tSimulator simulator(certifikat, nastaveni, false);
  const std::string adresa = "https://127.0.0.1:" + std::to_string(simulator.Navaz(0));
  std::thread server([&] { simulator.Bez(); });
  struct tZastaveni {
    sim::tSimulator& s;
    std::thread& t;
    ~tZastaveni() {
      s.Zastav();
      t.join();
    }
  } zastaveni{simulator, server};

  Konfigurace(MainProDatabazi(db) + "[Import]\r\nTime=\r\n[CreditCheck]\r\nUrlCZ=" + adresa +
              "/cz/CreditCheckAktualizace.asmx\r\nUrlSK=" + adresa +
              "/sk/CreditCheckAktualizace.asmx\r\nCaFile=" + certifikat.Certifikat.string() +
              "\r\n");
  Spust();
  EXPECT_EQ(notifikace_.Prijmi(2), (tZpravy{kSpousti, kBezi}));
  const std::string stahovani = "CZ: Stahování dat ze serveru CreditCheck (aktivní subjekty)...";
  ASSERT_TRUE(CekejNa([&] {
    const auto r = Protokol();
    return std::find(r.begin(), r.end(), stahovani) != r.end();
  }));
  Posli(SIGTERM);
  // Stopping is reported at once; stopped only after the run has wound down.
  EXPECT_EQ(notifikace_.Prijmi(2), (tZpravy{kUkoncuje, kZastavena}));
  EXPECT_EQ(Konec(), 0);

  const auto r = Protokol();
  const auto zacatek = std::find(r.begin(), r.end(), stahovani);
  ASSERT_NE(zacatek, r.end());
  EXPECT_NE(
      std::find(zacatek, r.end(), "Chyba! Při zpracování došlo k chybě: Operace se nezdařila"),
      r.end());
  ASSERT_GE(r.size(), 2u);
  EXPECT_EQ(r[r.size() - 2], "Služba ukončena");
  EXPECT_EQ(r.back(), "");

  // Every list was cut short, so no download time was stored.
  TIBDatabase spojeni;
  db.Pripoj(spojeni);
  auto t = IbCreateTransaction(&spojeni, true, false);
  EXPECT_EQ(IbSelectInteger(*t, "SELECT COUNT(*) FROM CreditCheckInfo"), 0);
  IbCommit(*t);
}

}  // namespace
}  // namespace vendrel
