/*
 * Turns the blocked signals into something one thread can wait for: the constructor blocks the set
 * in the calling thread and opens a signalfd for it plus a non-blocking eventfd, Cekej polls both
 * and returns a signal number or empty, and Probud writes the eventfd.
 */
#include "service/PrijemSignalu.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "common/Chyba.h"
#include "common/Format.h"

namespace vendrel {
namespace {

[[noreturn]] void Selhani(const char* aCo, int aChyba) {
  throw tChyba(Format("Příjem signálů: %0:s selhalo: %1:s", {aCo, std::strerror(aChyba)}));
}

}  // namespace

tPrijemSignalu::tPrijemSignalu(std::initializer_list<int> aSignaly) {
  sigset_t mnozina;
  sigemptyset(&mnozina);
  for (const int s : aSignaly) {
    // The whole set is built before anything is blocked, so an invalid signal number throws with
    // no signal blocked.
    if (sigaddset(&mnozina, s) != 0) Selhani("sigaddset", errno);
  }
  if (const int e = pthread_sigmask(SIG_BLOCK, &mnozina, nullptr); e != 0) {
    Selhani("pthread_sigmask", e);
  }
  // The signalfd is opened only after blocking, because a signal that is not blocked takes its
  // normal action instead of being queued for the descriptor.
  fSignaly = tPopisovacSouboru(::signalfd(-1, &mnozina, SFD_CLOEXEC));
  if (!fSignaly.Platny()) Selhani("signalfd", errno);
  fBuzeni = tPopisovacSouboru(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!fBuzeni.Platny()) Selhani("eventfd", errno);
}

std::optional<int> tPrijemSignalu::Cekej() {
  for (;;) {
    pollfd p[2] = {{fBuzeni.fd(), POLLIN, 0}, {fSignaly.fd(), POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      Selhani("poll", errno);
    }
    // The wake-up wins: once the control thread has ended, signals no longer matter.
    if (p[0].revents != 0) return std::nullopt;
    if (p[1].revents == 0) continue;
    signalfd_siginfo info;
    const ssize_t n = ::read(fSignaly.fd(), &info, sizeof info);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      Selhani("read(signalfd)", errno);
    }
    // A read shorter than one signalfd_siginfo is reported as an I/O error rather than parsed.
    if (n != static_cast<ssize_t>(sizeof info)) Selhani("read(signalfd)", EIO);
    return static_cast<int>(info.ssi_signo);
  }
}

void tPrijemSignalu::Probud() noexcept {
  const std::uint64_t jedna = 1;
  // The counter stays non-zero, so every later poll sees it too; a full counter is as good.
  [[maybe_unused]] const ssize_t n = ::write(fBuzeni.fd(), &jedna, sizeof jedna);
}

}  // namespace vendrel
