// tZamekBehu: the exclusive advisory lock (flock) that an import run holds for its whole
// duration. The service's scheduled run and an administrator's /RUN (another process) both take
// it, so they never import at the same time: the second waits and then, judged by the download
// times the first has stored, finds the lists not yet due. /STATUS and /CHECK take it too, so
// that they never attach to an embedded database while a run needs it.
//
// The lock lives on a file of its own: "run.lock" in the service's runtime folder
// /run/vendrel-creditcheck-import when that folder exists (an installed package), else
// "Config.ini.lock" beside Config.ini. It is created 0600 and accepted only when it is a regular
// file (not a symlink) owned by this process's user or root, or, for root, by the owner of the
// lock's folder (root hands a file it made in that folder over to its owner), and not open to
// group or others (looser bits are removed). A lock is only as private as its
// file: on Config.ini, which others may read, any local user could take it and block every run.
// So the lock file is shared by every process of the service's user that uses the same
// Config.ini (the service, /RUN, /STATUS, /CHECK run by root or that user), and by nobody else.
//
// A Config.ini that does not exist, or is not a regular file, gives no lock and no error: such
// a run has no settings of its own that another run could share.
//
// Thread-safety: one owner. Two objects on the same file exclude each other also within one
// process (flock locks belong to the open file description). Ownership: the object owns its
// descriptor; the destructor closes it, which releases the lock.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "common/PopisovacSouboru.h"

namespace vendrel {

// The runtime folder of the installed service (RuntimeDirectory= of its unit, tmpfiles).
inline constexpr const char* kAdresarBehu = "/run/vendrel-creditcheck-import";

class tZamekBehu {
 public:
  enum class tVysledek { Zamceno, Preruseno, VyprselCas };

  // The lock file that goes with aKonfiguracniSoubor.
  static std::string SouborZamku(const std::string& aKonfiguracniSoubor);

  // Opens (or creates) the lock file of aKonfiguracniSoubor without locking it yet. Throws
  // tChyba when the lock file cannot be opened or created, is no regular file, or belongs to
  // another user.
  explicit tZamekBehu(const std::string& aKonfiguracniSoubor);
  tZamekBehu(const tZamekBehu&) = delete;
  tZamekBehu& operator=(const tZamekBehu&) = delete;

  // Takes the lock if it is free now; true when it is held (always true without a file).
  bool ZkusZamknout();
  // Waits as long as it takes.
  void Zamkni();
  // Waits in steps of 100 ms and gives up as soon as aPrerusit returns true; true when held.
  bool Zamkni(const std::function<bool()>& aPrerusit);
  // The same, giving up also when aLimit has passed.
  tVysledek Zamkni(const std::function<bool()>& aPrerusit, std::chrono::milliseconds aLimit);

  // The lock file, "" when there is none.
  const std::string& Soubor() const { return fSoubor; }
  // Who holds the lock now, for a message: "PID 123, program X, uživatel Y".
  std::string PopisDrzitele() const;

 private:
  bool Flock(int aOperace);

  std::string fSoubor;
  tPopisovacSouboru fFd;
};

}  // namespace vendrel
