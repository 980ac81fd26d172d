#include "service/ZamekBehu.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "common/Chyba.h"
#include "common/DrzitelZamku.h"
#include "common/Format.h"

namespace vendrel {

std::string tZamekBehu::SouborZamku(const std::string& aKonfiguracniSoubor) {
  // The package's service may write nowhere near Config.ini (the folder of the executable and
  // /etc are read-only to it), so an installed system keeps the lock in the service's runtime
  // folder, which exists from installation on (tmpfiles) for the service and an administrator
  // alike.
  struct stat st;
  if (::stat(kAdresarBehu, &st) == 0 && S_ISDIR(st.st_mode)) {
    return std::string(kAdresarBehu) + "/run.lock";
  }
  return aKonfiguracniSoubor + ".lock";
}

tZamekBehu::tZamekBehu(const std::string& aKonfiguracniSoubor) {
  struct stat st;
  if (::stat(aKonfiguracniSoubor.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  const std::string soubor = SouborZamku(aKonfiguracniSoubor);
  const auto chyba = [&](const std::string& aDuvod) {
    return tChyba(Format("Zámek běhu %0:s nelze použít: %1:s", {soubor, aDuvod}));
  };
  // O_NOFOLLOW: a symlink planted beside Config.ini must not lead the lock elsewhere;
  // O_NONBLOCK: a FIFO of that name must not hang the run.
  fFd = tPopisovacSouboru(::open(
      soubor.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
  if (!fFd.Platny()) {
    throw chyba(errno == ELOOP ? std::string("je to symbolický odkaz") : std::strerror(errno));
  }
  if (::fstat(fFd.fd(), &st) != 0) throw chyba(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) throw chyba("není obyčejný soubor");
  // root (an administrator's /RUN) shares the file of the user who owns the lock's folder (the
  // service's user in its runtime folder); anyone else accepts only its own file or root's.
  const bool root = ::geteuid() == 0;
  struct stat adresar;
  if (::stat(std::filesystem::path(soubor).parent_path().c_str(), &adresar) != 0) {
    throw chyba(std::strerror(errno));
  }
  if (st.st_uid != ::geteuid() && st.st_uid != 0 && !(root && st.st_uid == adresar.st_uid)) {
    throw chyba(Format("patří uživateli %d, ne uživateli služby", {static_cast<int>(st.st_uid)}));
  }
  // A file root made in the service user's folder must stay open to that user, or the
  // service's next run could not take the lock at all.
  if (root && st.st_uid == 0 && adresar.st_uid != 0 &&
      ::fchown(fFd.fd(), adresar.st_uid, adresar.st_gid) != 0) {
    throw chyba(Format("nelze předat uživateli služby: %s", {std::strerror(errno)}));
  }
  // Whoever can open the file can take the lock: group and others must not.
  if ((st.st_mode & 077) != 0 && ::fchmod(fFd.fd(), st.st_mode & 0700) != 0) {
    throw chyba(Format("je přístupný i ostatním a práva nelze omezit: %s", {std::strerror(errno)}));
  }
  fSoubor = soubor;
}

bool tZamekBehu::Flock(int aOperace) {
  if (!fFd.Platny()) return true;
  while (::flock(fFd.fd(), aOperace) != 0) {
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
  return Zamkni(aPrerusit, std::chrono::milliseconds::max()) == tVysledek::Zamceno;
}

tZamekBehu::tVysledek tZamekBehu::Zamkni(const std::function<bool()>& aPrerusit,
                                         std::chrono::milliseconds aLimit) {
  using namespace std::chrono_literals;
  const bool bezLimitu = aLimit == std::chrono::milliseconds::max();
  const auto konec = std::chrono::steady_clock::now() + (bezLimitu ? 0ms : aLimit);
  while (!ZkusZamknout()) {
    if (aPrerusit()) return tVysledek::Preruseno;
    if (!bezLimitu && std::chrono::steady_clock::now() >= konec) return tVysledek::VyprselCas;
    std::this_thread::sleep_for(100ms);
  }
  return tVysledek::Zamceno;
}

std::string tZamekBehu::PopisDrzitele() const {
  return PopisDrziteleZamku(fFd.fd());
}

}  // namespace vendrel
