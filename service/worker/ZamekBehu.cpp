#include "service/ZamekBehu.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "common/Chyba.h"
#include "common/Format.h"

namespace vendrel {

tZamekBehu::tZamekBehu(const std::string& aSoubor) : fSoubor(aSoubor) {
  // O_NONBLOCK: opening a FIFO of that name must not hang the run.
  fFd = ::open(aSoubor.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fFd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return;
    throw tChyba(
        Format("Soubor %0:s nelze otevřít pro zámek běhu: %1:s", {aSoubor, std::strerror(errno)}));
  }
  struct stat st;
  if (::fstat(fFd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fFd);
    fFd = -1;
  }
}

tZamekBehu::~tZamekBehu() {
  if (fFd >= 0) ::close(fFd);
}

bool tZamekBehu::Flock(int aOperace) {
  if (fFd < 0) return true;
  while (::flock(fFd, aOperace) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return false;
    throw tChyba(
        Format("Soubor %0:s nelze zamknout pro běh: %1:s", {fSoubor, std::strerror(errno)}));
  }
  return true;
}

bool tZamekBehu::ZkusZamknout() {
  return Flock(LOCK_EX | LOCK_NB);
}

void tZamekBehu::Zamkni() {
  Flock(LOCK_EX);
}

bool tZamekBehu::Zamkni(const std::function<bool()>& aPrerusit) {
  using namespace std::chrono_literals;
  while (!ZkusZamknout()) {
    if (aPrerusit()) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

}  // namespace vendrel
