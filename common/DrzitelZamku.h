// Who holds a lock on a file. The kernel's table of locks (/proc/locks) names the process of
// every flock and POSIX lock by device and inode; the process's user and program then come from
// /proc. Used to tell an administrator who blocks the service, and to tell the running service
// from another user's process.
// Thread-safe: reads /proc only.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace vendrel {

struct tDrzitelZamku {
  pid_t Pid = 0;             // -1 for an open-file-description lock, which has no process
  std::optional<uid_t> Uid;  // empty when the process is gone or not visible
  std::string Program;       // /proc/PID/comm, "" when unknown
};

// The user's name, or the number when the user has no name.
std::string JmenoUzivatele(uid_t aUid);

// The first holder of a lock on the file open as aFd (waiters for a lock are not holders);
// empty when nobody holds one, or /proc/locks cannot be read.
std::optional<tDrzitelZamku> DrzitelZamku(int aFd);

// The same for the file at aSoubor, opened for reading without following a symlink and
// without blocking on a FIFO; empty also when it cannot be opened.
std::optional<tDrzitelZamku> DrzitelZamkuSouboru(const std::string& aSoubor);

// "PID 123, program X, uživatel Y"; a user without a name is shown by number.
std::string PopisDrzitele(const tDrzitelZamku& aDrzitel);

// PopisDrzitele of the holder of aFd's file, or "neznámý proces" when none can be found (a lock
// taken in another mount namespace or already released).
std::string PopisDrziteleZamku(int aFd);

}  // namespace vendrel
