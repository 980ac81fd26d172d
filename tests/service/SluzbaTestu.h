// The service executable under a stand-in for systemd in the host tests: a copy of it beside its
// own Config.ini, started with NOTIFY_SOCKET pointing at a datagram socket of the test, sent
// signals, and its status reports received. Test-only; not thread-safe.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/DatumCas.h"
#include "tests/service/ProcesTestu.h"
#include "tests/service/ProtokolTestu.h"

namespace vendrel {

// A time of day twelve hours from now, "hh:nn": a schedule with it starts no run while a test
// lasts (a run would load the Firebird client, which these tests keep out of).
inline std::string CasDaleko() {
  const tRozlozenyCas c = DecodeDateTime(ZeSystemovehoCasu(std::chrono::system_clock::now()) + 0.5);
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", c.Hodina, c.Minuta);
  return text;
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

  // The next aPocet reports of the host's status; the worker's texts on the way (the last run,
  // a run's progress) are kept in Cinnost.
  std::vector<std::string> Prijmi(std::size_t aPocet) {
    std::vector<std::string> v;
    while (v.size() < aPocet) {
      if (!fHostitele.empty()) {
        v.push_back(fHostitele.front());
        fHostitele.erase(fHostitele.begin());
      } else if (!PrijmiDalsi()) {
        break;
      }
    }
    return v;
  }

  // Receives until Cinnost holds a text for which aHotovo holds; false when none came.
  bool CekejNaCinnost(const std::function<bool(const std::string&)>& aHotovo) {
    for (std::size_t i = 0;; ++i) {
      while (i >= Cinnost.size()) {
        if (!PrijmiDalsi()) return false;
      }
      if (aHotovo(Cinnost[i])) return true;
    }
  }

  static bool JeTextPracovnika(const std::string& aZprava) {
    for (const char* p : {"STATUS=Dosud žádný běh", "STATUS=Poslední běh ", "STATUS=Import: "}) {
      if (aZprava.rfind(p, 0) == 0) return true;
    }
    return false;
  }

  std::vector<std::string> Cinnost;  // the worker's texts, without "STATUS=", in order

 private:
  // One more datagram, sorted into Cinnost or the host's reports.
  bool PrijmiDalsi() {
    auto z = Prijmi();
    if (!z) return false;
    if (JeTextPracovnika(*z)) {
      Cinnost.push_back(z->substr(std::strlen("STATUS=")));
    } else {
      fHostitele.push_back(*z);
    }
    return true;
  }

  std::vector<std::string> fHostitele;  // received, not yet taken by Prijmi
  std::string fCesta;
  int fFd = -1;
};

using tZpravy = std::vector<std::string>;

inline const std::string kSpousti = "STATUS=Služba se spouští";
inline const std::string kBezi = "READY=1\nSTATUS=Služba běží";
inline const std::string kPozastavuje = "STATUS=Služba se pozastavuje";
inline const std::string kPozastavena = "STATUS=Služba je pozastavena";
inline const std::string kObnovuje = "STATUS=Služba se obnovuje";
inline const std::string kUkoncuje = "STOPPING=1\nSTATUS=Služba se ukončuje";
inline const std::string kZastavena = "STATUS=Služba je zastavena";

// The executable copied beside its own Config.ini, run as the service with NOTIFY_SOCKET.
class SluzbaPodSystemd : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::copy_file(VENDREL_SLUZBA, bin_); }

  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      PockejNaProces(pid_);
    }
  }

  // Config.ini readable by its owner only, as it holds the database password.
  void Konfigurace(const std::string& aDalsi) {
    const std::string soubor = adresar_ / "Config.ini";
    std::ofstream(soubor) << "[Main]\r\nLog=" << log_ << "\r\n" << aDalsi;
    std::filesystem::permissions(
        soubor, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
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
  const std::string cas_ = CasDaleko();
  const std::string bin_ = adresar_ / "vendrel-creditcheck-import";
  const std::string log_ = adresar_ / "protokol.log";
  tNotifikace notifikace_{adresar_ / "notify"};
  pid_t pid_ = -1;
};

}  // namespace vendrel
