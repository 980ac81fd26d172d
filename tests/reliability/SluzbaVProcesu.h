// The service executable as the fault tests run it: a copy beside its own Config.ini in a
// temporary directory, started as a child process in service mode (no switch, no systemd),
// watched through its protocol file and /proc, stopped with SIGTERM or killed with SIGKILL; and
// the same copy run once with a switch (/RUN). Also the schedule texts that start a run a few
// seconds from now.
// Test-only; not thread-safe. The destructor kills a child that is still running.
#pragma once

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/DatumCas.h"
#include "tests/e2e/ImportTestu.h"
#include "tests/service/ProcesTestu.h"
#include "tests/service/ProtokolTestu.h"

namespace vendrel {

// The local time of day aSekund seconds from now as the schedule writes it, "hh:nn:ss".
inline std::string CasZa(double aSekund) {
  const tRozlozenyCas c =
      DecodeDateTime(ZeSystemovehoCasu(std::chrono::system_clock::now()) + aSekund / 86400.0);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", c.Hodina, c.Minuta, c.Sekunda);
  return text;
}

// A schedule of aPocet single times aKrok seconds apart, the first aPrvni seconds from now.
inline std::string RadaCasu(double aPrvni, double aKrok, int aPocet) {
  std::string t;
  for (int i = 0; i < aPocet; ++i) t += (i ? " " : "") + CasZa(aPrvni + i * aKrok);
  return t;
}

// Waits until aPodminka holds, polling every 50 ms; false when it still does not after
// aLimitS seconds (a limit for progress, not a measurement).
inline bool CekejNa(const std::function<bool()>& aPodminka, int aLimitS) {
  const auto konec = std::chrono::steady_clock::now() + std::chrono::seconds(aLimitS);
  while (std::chrono::steady_clock::now() < konec) {
    if (aPodminka()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return aPodminka();
}

// The position of the first entry at or after aOd that starts with aZacatek; npos when none.
inline std::size_t NajdiZaznam(const std::vector<std::string>& aZaznamy,
                               const std::string& aZacatek, std::size_t aOd = 0) {
  for (std::size_t i = aOd; i < aZaznamy.size(); ++i) {
    if (aZaznamy[i].rfind(aZacatek, 0) == 0) return i;
  }
  return std::string::npos;
}

inline std::size_t PocetZaznamu(const std::vector<std::string>& aZaznamy,
                                const std::string& aZacatek, std::size_t aOd = 0) {
  std::size_t n = 0;
  for (std::size_t i = aOd; i < aZaznamy.size(); ++i) n += aZaznamy[i].rfind(aZacatek, 0) == 0;
  return n;
}

inline const std::string kZahajeno = "Zahájeno zpracování...";
inline const std::string kNaplanovano = "Import dat - naplánováno na ";
inline const std::string kChybaJednotky = "Chyba! Při zpracování došlo k chybě: ";
inline const std::string kImportDokoncen = "- import dokončen. ";

class tSluzbaVProcesu {
 public:
  tSluzbaVProcesu() { std::filesystem::copy_file(VENDREL_SLUZBA, fProgram); }
  ~tSluzbaVProcesu() {
    if (fPid > 0) Zabij();
  }
  tSluzbaVProcesu(const tSluzbaVProcesu&) = delete;
  tSluzbaVProcesu& operator=(const tSluzbaVProcesu&) = delete;

  const tDocasnyAdresar& Adresar() const { return fAdresar; }
  const std::string& Log() const { return fLog; }
  const std::string& Konfigurace() const { return fKonfigurace; }
  pid_t Pid() const { return fPid; }

  // Writes Config.ini: aText followed by [Main] Log=<the protocol file> unless aLog names
  // another protocol file ("" for none).
  void NastavKonfiguraci(const std::string& aText) { NastavKonfiguraci(aText, fLog); }
  void NastavKonfiguraci(const std::string& aText, const std::string& aLog) {
    std::ofstream(fKonfigurace) << aText << "\r\n[Main]\r\nLog=" << aLog << "\r\n";
  }

  // Starts the service; its standard output and error go to files in the directory.
  void Spust() {
    fPid = SpustProces({fProgram}, ProstrediS({}), fAdresar / "stdout", fAdresar / "stderr");
  }

  // True while the child has not ended (it is not reaped here).
  bool Bezi() const {
    if (fPid <= 0) return false;
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(fPid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
  }

  // SIGKILL and reaped; the exit status (-1: ended by the signal).
  int Zabij() {
    ::kill(fPid, SIGKILL);
    return Pockej();
  }

  // SIGTERM, then waits for the end; the exit status.
  int Zastav() {
    ::kill(fPid, SIGTERM);
    return Pockej();
  }

  // The protocol's entries without time stamps (see ZaznamyProtokolu).
  std::vector<std::string> Protokol() const { return ZaznamyProtokolu(fLog); }

  // Waits until the protocol holds an entry starting with aZacatek at or after aOd, and
  // returns its position (npos when it did not come within aLimitS seconds or the child ended).
  std::size_t CekejNaZaznam(const std::string& aZacatek, std::size_t aOd = 0,
                            int aLimitS = 120) const {
    std::size_t i = std::string::npos;
    CekejNa(
        [&] {
          i = NajdiZaznam(Protokol(), aZacatek, aOd);
          return i != std::string::npos || !Bezi();
        },
        aLimitS);
    if (i == std::string::npos) i = NajdiZaznam(Protokol(), aZacatek, aOd);
    return i;
  }

  // Runs the copy once with aPrepinac (e.g. "/RUN") to its end, beside a running service.
  tVysledekProcesu Proved(const std::string& aPrepinac) const {
    return Proved(std::vector<std::string>{aPrepinac});
  }
  // The same with several arguments (e.g. "/RUN", "/FORCE").
  tVysledekProcesu Proved(const std::vector<std::string>& aPrepinace) const {
    const std::string vystup = fAdresar / "prepinac.out", chyby = fAdresar / "prepinac.err";
    std::vector<std::string> argumenty{fProgram};
    argumenty.insert(argumenty.end(), aPrepinace.begin(), aPrepinace.end());
    tVysledekProcesu v;
    v.Stav = PockejNaProces(SpustProces(argumenty, ProstrediS({}), vystup, chyby));
    v.Vystup = PrectiSoubor(vystup);
    v.Chyby = PrectiSoubor(chyby);
    return v;
  }
  // The same, started in the background: the caller waits with PockejNaProces; the output is
  // in the files aVystup and aChyby.
  pid_t SpustPrepinac(const std::string& aPrepinac, const std::string& aVystup,
                      const std::string& aChyby) const {
    return SpustProces({fProgram, aPrepinac}, ProstrediS({}), aVystup, aChyby);
  }

  // Open file descriptors of the running child (/proc/PID/fd).
  int Deskriptoru() const {
    int n = 0;
    if (DIR* d = ::opendir(("/proc/" + std::to_string(fPid) + "/fd").c_str())) {
      while (const dirent* e = ::readdir(d)) n += e->d_name[0] != '.';
      ::closedir(d);
    }
    return n;
  }

  // A "kB" figure of /proc/PID/status, e.g. "VmRSS" (resident now) or "VmHWM" (its peak);
  // -1 when it cannot be read.
  std::int64_t PametKB(const std::string& aPolozka) const {
    std::ifstream f("/proc/" + std::to_string(fPid) + "/status");
    for (std::string r; std::getline(f, r);) {
      if (r.rfind(aPolozka + ":", 0) == 0) return std::stoll(r.substr(aPolozka.size() + 1));
    }
    return -1;
  }

  std::string Chyby() const { return PrectiSoubor(fAdresar / "stderr"); }

 private:
  int Pockej() {
    const int stav = PockejNaProces(fPid);
    fPid = -1;
    return stav;
  }

  tDocasnyAdresar fAdresar;
  const std::string fProgram = fAdresar / "vendrel-creditcheck-import";
  const std::string fKonfigurace = fAdresar / "Config.ini";
  const std::string fLog = fAdresar / "protokol.log";
  pid_t fPid = -1;
};

}  // namespace vendrel
