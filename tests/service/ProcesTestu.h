// Running the service executable as a child process in the host tests: with extra environment
// variables, its standard output and error captured in files, and its exit status.
// Test-only; not thread-safe.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/service/ProtokolTestu.h"

extern char** environ;

namespace vendrel {

// Waits until aPodminka holds; false when it still does not after a generous limit (a limit for
// progress, not a measurement).
inline bool CekejNa(const std::function<bool()>& aPodminka) {
  for (int i = 0; i < 6000; ++i) {
    if (aPodminka()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return aPodminka();
}

// Waits until the protocol file aLog holds at least aPocet lines.
inline bool CekejNaRadky(const std::string& aLog, std::size_t aPocet) {
  return CekejNa([&] { return RadkyProtokolu(aLog).size() >= aPocet; });
}

struct tVysledekProcesu {
  std::string Vystup;
  std::string Chyby;
  int Stav = -1;  // exit status; -1 when ended by a signal
};

inline std::string PrectiSoubor(const std::string& aSoubor) {
  std::ifstream f(aSoubor, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The current environment followed by aProstredi ("NAME=value"); a later entry wins for getenv.
inline std::vector<std::string> ProstrediS(const std::vector<std::string>& aProstredi) {
  std::vector<std::string> v;
  for (char** e = environ; *e; ++e) v.emplace_back(*e);
  // Entries of the same name are dropped, so the child sees exactly the given value.
  for (const auto& p : aProstredi) {
    const std::string jmeno = p.substr(0, p.find('=') + 1);
    std::erase_if(v, [&](const std::string& e) { return e.rfind(jmeno, 0) == 0; });
  }
  v.insert(v.end(), aProstredi.begin(), aProstredi.end());
  return v;
}

// Starts aArgumenty[0] with the environment aProstredi (complete, see ProstrediS); standard
// output and error go to aVystup and aChyby (files), standard input is /dev/null.
inline pid_t SpustProces(const std::vector<std::string>& aArgumenty,
                         const std::vector<std::string>& aProstredi, const std::string& aVystup,
                         const std::string& aChyby) {
  std::vector<char*> argv, envp;
  for (const auto& a : aArgumenty) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : aProstredi) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t akce;
  posix_spawn_file_actions_init(&akce);
  posix_spawn_file_actions_addopen(&akce, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&akce, 1, aVystup.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&akce, 2, aChyby.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const int e = posix_spawn(&pid, argv[0], &akce, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&akce);
  if (e != 0) throw std::runtime_error("posix_spawn failed for " + aArgumenty[0]);
  return pid;
}

// The exit status of a child, -1 when a signal ended it.
inline int PockejNaProces(pid_t aPid) {
  int stav = 0;
  while (::waitpid(aPid, &stav, 0) < 0) {
    if (errno != EINTR) return -2;
  }
  return WIFEXITED(stav) ? WEXITSTATUS(stav) : -1;
}

// Runs a program to its end with extra environment entries.
inline tVysledekProcesu Proved(const tDocasnyAdresar& aAdresar,
                               const std::vector<std::string>& aArgumenty,
                               const std::vector<std::string>& aProstredi = {}) {
  const std::string vystup = aAdresar / "stdout", chyby = aAdresar / "stderr";
  tVysledekProcesu v;
  v.Stav = PockejNaProces(SpustProces(aArgumenty, ProstrediS(aProstredi), vystup, chyby));
  v.Vystup = PrectiSoubor(vystup);
  v.Chyby = PrectiSoubor(chyby);
  return v;
}

}  // namespace vendrel
