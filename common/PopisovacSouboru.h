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
  explicit tPopisovacSouboru(int aFd) : fd_(aFd) {}
  ~tPopisovacSouboru() { Zavri(); }
  tPopisovacSouboru(const tPopisovacSouboru&) = delete;
  tPopisovacSouboru& operator=(const tPopisovacSouboru&) = delete;
  tPopisovacSouboru(tPopisovacSouboru&& aJiny) noexcept : fd_(std::exchange(aJiny.fd_, -1)) {}
  tPopisovacSouboru& operator=(tPopisovacSouboru&& aJiny) noexcept {
    if (this != &aJiny) {
      Zavri();
      fd_ = std::exchange(aJiny.fd_, -1);
    }
    return *this;
  }

  int fd() const { return fd_; }
  bool Platny() const { return fd_ >= 0; }
  // Gives up ownership: the caller closes the returned descriptor.
  int Uvolni() noexcept { return std::exchange(fd_, -1); }
  // Closes now; a close error is not reported (the descriptor is gone either way).
  void Zavri() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

}  // namespace vendrel
