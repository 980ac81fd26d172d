// tPopisovacSouboru: owns one file descriptor and closes it. Used by the host for the signalfd,
// the wake-up eventfd, pipes and the unit file.
// Not thread-safe; movable, not copyable.
#pragma once

#include <unistd.h>

#include <utility>

namespace vendrel {

class tPopisovacSouboru {
 public:
  tPopisovacSouboru() = default;
  explicit tPopisovacSouboru(int aFd) : fFd(aFd) {}
  ~tPopisovacSouboru() { Zavri(); }
  tPopisovacSouboru(const tPopisovacSouboru&) = delete;
  tPopisovacSouboru& operator=(const tPopisovacSouboru&) = delete;
  tPopisovacSouboru(tPopisovacSouboru&& aJiny) noexcept : fFd(std::exchange(aJiny.fFd, -1)) {}
  tPopisovacSouboru& operator=(tPopisovacSouboru&& aJiny) noexcept {
    if (this != &aJiny) {
      Zavri();
      fFd = std::exchange(aJiny.fFd, -1);
    }
    return *this;
  }

  int fd() const { return fFd; }
  bool Platny() const { return fFd >= 0; }
  // Gives up ownership: the caller closes the returned descriptor.
  int Uvolni() noexcept { return std::exchange(fFd, -1); }
  // Closes now; a close error is not reported (the descriptor is gone either way).
  void Zavri() noexcept {
    if (fFd >= 0) ::close(fFd);
    fFd = -1;
  }

 private:
  int fFd = -1;
};

}  // namespace vendrel
