/*
 * Finds a file's lock holder by matching the device and inode from fstat against each line of
 * /proc/locks. It then fills in the holder's user from /proc/PID/status and the program from
 * /proc/PID/comm. DrzitelZamkuSouboru opens a path only for that lookup. The description functions
 * turn a holder into Czech text, falling back to a user's number or to "neznámý proces".
 */
#include "common/DrzitelZamku.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/Format.h"

namespace vendrel {
namespace {

std::optional<uid_t> UzivatelProcesu(pid_t aPid) {
  std::ifstream status("/proc/" + std::to_string(aPid) + "/status");
  std::string radek;
  while (std::getline(status, radek)) {
    // The first number after "Uid:" is the real uid; the effective and saved uids follow it and
    // are ignored.
    if (radek.rfind("Uid:", 0) == 0) {
      std::istringstream hodnoty(radek.substr(4));
      unsigned long skutecny = 0;
      if (hodnoty >> skutecny) return static_cast<uid_t>(skutecny);
    }
  }
  return std::nullopt;
}

}  // namespace

std::string JmenoUzivatele(uid_t aUid) {
  // The buffer is fixed at 16 KiB. A record that does not fit makes getpwuid_r fail, and the
  // number is returned instead of a name.
  std::vector<char> buffer(16384);
  struct passwd zaznam;
  struct passwd* vysledek = nullptr;
  if (::getpwuid_r(aUid, &zaznam, buffer.data(), buffer.size(), &vysledek) == 0 &&
      vysledek != nullptr) {
    return vysledek->pw_name;
  }
  return std::to_string(aUid);
}

std::optional<tDrzitelZamku> DrzitelZamku(int aFd) {
  struct stat st;
  if (::fstat(aFd, &st) != 0) return std::nullopt;
  // A line: "1: FLOCK  ADVISORY  WRITE 3381 fe:00:1064969 0 EOF"; a waiter's line has "->"
  // after the number. The device is major:minor in hexadecimal.
  std::ifstream zamky("/proc/locks");
  std::string radek;
  while (std::getline(zamky, radek)) {
    std::istringstream pole(radek);
    std::string poradi, typ, druh, rezim, zarizeni;
    long pid = 0;
    // A waiter's line has "->" where the type stands, so it is skipped before the remaining fields
    // are read.
    if (!(pole >> poradi >> typ) || typ == "->") continue;
    if (!(pole >> druh >> rezim >> pid >> zarizeni)) continue;
    unsigned hlavni = 0, vedlejsi = 0;
    unsigned long long inode = 0;
    // The device field is hexadecimal major:minor and the inode is decimal. A line that does not
    // parse this way is skipped, not treated as an error.
    if (std::sscanf(zarizeni.c_str(), "%x:%x:%llu", &hlavni, &vedlejsi, &inode) != 3) continue;
    if (hlavni != ::major(st.st_dev) || vedlejsi != ::minor(st.st_dev) || inode != st.st_ino) {
      continue;
    }
    tDrzitelZamku d;
    d.Pid = static_cast<pid_t>(pid);
    // A non-positive PID, such as -1 for an open-file-description lock, has no /proc entry, so the
    // user and program stay empty.
    if (d.Pid > 0) {
      d.Uid = UzivatelProcesu(d.Pid);
      std::ifstream comm("/proc/" + std::to_string(d.Pid) + "/comm");
      std::getline(comm, d.Program);
    }
    return d;
  }
  return std::nullopt;
}

std::optional<tDrzitelZamku> DrzitelZamkuSouboru(const std::string& aSoubor) {
  // O_NONBLOCK keeps open from waiting on a FIFO, and O_NOFOLLOW refuses a symlink as the last
  // component. The descriptor is only used for fstat and is closed before returning.
  const int fd = ::open(aSoubor.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<tDrzitelZamku> d = DrzitelZamku(fd);
  ::close(fd);
  return d;
}

std::string PopisDrzitele(const tDrzitelZamku& aDrzitel) {
  std::string t = Format("PID %d", {static_cast<int>(aDrzitel.Pid)});
  if (!aDrzitel.Program.empty()) t += ", program " + aDrzitel.Program;
  if (aDrzitel.Uid) t += ", uživatel " + JmenoUzivatele(*aDrzitel.Uid);
  return t;
}

std::string PopisDrziteleZamku(int aFd) {
  const std::optional<tDrzitelZamku> d = DrzitelZamku(aFd);
  return d ? PopisDrzitele(*d) : std::string("neznámý proces");
}

}  // namespace vendrel
