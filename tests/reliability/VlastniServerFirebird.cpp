/*
 * Runs a Firebird server owned by one test as a child of the VENDREL_FIREBIRD_VLASTNI script,
 * passing it the directory and port as arguments and the password through the environment. The
 * constructor refuses to run without root, picks a free loopback port and a random password, then
 * starts the server. Spust polls until the child exits, which throws with its standard error, or
 * the port accepts a connection. Zastav sends SIGTERM, waits, and falls back to SIGKILL. Both
 * methods return at once when fPid is not positive, so repeated calls do nothing, and the
 * destructor swallows what Zastav throws.
 */
#include "tests/reliability/VlastniServerFirebird.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "common/Chyba.h"
#include "tests/service/ProcesTestu.h"

namespace vendrel {
namespace {

using namespace std::chrono_literals;

// A port on 127.0.0.1 that is free now (the kernel's choice for port 0).
int VolnyPort() {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) throw tChyba(std::string("socket: ") + std::strerror(errno));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t delka = sizeof a;
  // Binding port 0 makes the kernel choose the port, and getsockname writes the chosen one back
  // into a.
  const bool ok = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &delka) == 0;
  ::close(s);
  if (!ok) throw tChyba(std::string("no free port: ") + std::strerror(errno));
  return ntohs(a.sin_port);
}

bool PrijimaSpojeni(int aPort) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(aPort));
  // A completed connect is taken as the server listening; a refused one means it is not up yet.
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

// Ended: reaped, with its status in aStav.
bool Skoncil(pid_t aPid, int& aStav) {
  // With WNOHANG, waitpid returns 0 while the child runs and -1 on error; only a return of aPid
  // counts as ended.
  return ::waitpid(aPid, &aStav, WNOHANG) == aPid;
}

}  // namespace

tVlastniServerFirebird::tVlastniServerFirebird() {
  if (::geteuid() != 0) {
    throw tChyba(
        "This fault test stops and starts a Firebird server of its own, which needs root (a "
        "mount namespace for its configuration): run it as root, as CI does");
  }
  fPort = VolnyPort();
  std::random_device nahoda;
  // The password is "T" and up to nine decimal digits, e.g. "T123456789".
  fHeslo = "T" + std::to_string(nahoda() % 1000000000u);
  Spust();
}

tVlastniServerFirebird::~tVlastniServerFirebird() {
  try {
    Zastav();
  } catch (...) {
  }
}

std::string tVlastniServerFirebird::Server() const {
  return "localhost/" + std::to_string(fPort) + ":";
}

void tVlastniServerFirebird::Spust() {
  // This returns at once while a started server is recorded, so Spust never starts a second one.
  if (fPid > 0) return;
  const std::string chyby = fAdresar / "server.err";
  fPid = SpustProces({VENDREL_FIREBIRD_VLASTNI, fAdresar.Cesta().string(), std::to_string(fPort)},
                     ProstrediS({"VENDREL_FB_VLASTNI_HESLO=" + fHeslo}), fAdresar / "server.out",
                     chyby);
  // Up to a minute for the first start, which creates the security database.
  for (int i = 0; i < 1200; ++i) {
    int stav = 0;
    // This is checked before the port, so a script that exits early is reported at once with its
    // standard error; the status is -1 when the exit was not normal.
    if (Skoncil(fPid, stav)) {
      fPid = -1;
      throw tChyba("The test's own Firebird server did not start (exit status " +
                   std::to_string(WIFEXITED(stav) ? WEXITSTATUS(stav) : -1) +
                   "): " + PrectiSoubor(chyby));
    }
    if (PrijimaSpojeni(fPort)) return;
    std::this_thread::sleep_for(50ms);
  }
  // The server is stopped before throwing, so no child outlives a failed start.
  Zastav();
  throw tChyba("The test's own Firebird server does not accept connections on port " +
               std::to_string(fPort) + ": " + PrectiSoubor(chyby));
}

void tVlastniServerFirebird::Zastav() {
  if (fPid <= 0) return;
  ::kill(fPid, SIGTERM);
  int stav = 0;
  bool skoncil = false;
  // 1200 polls of 50 ms give SIGTERM up to a minute before SIGKILL.
  for (int i = 0; i < 1200 && !skoncil; ++i) {
    skoncil = Skoncil(fPid, stav);
    if (!skoncil) std::this_thread::sleep_for(50ms);
  }
  if (!skoncil) {
    ::kill(fPid, SIGKILL);
    ::waitpid(fPid, &stav, 0);
  }
  // After the reset, a later Spust starts a new server, and the destructor's Zastav does nothing.
  fPid = -1;
  // The listening port is gone with the process; nothing else of it outlives this call.
}

}  // namespace vendrel
