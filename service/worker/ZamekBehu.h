// tZamekBehu: the exclusive advisory lock (flock) that an import run holds on Config.ini for
// its whole duration. The service's scheduled run and an administrator's /RUN (another
// process) both take it, so they never import at the same time: the second waits and then,
// judged by the download times the first has stored, finds the lists not yet due.
//
// The lock binds only processes that take it, and it belongs to the file as opened: a
// Config.ini replaced by a new file (as some editors save) gives later runs a new lock. A
// Config.ini that does not exist, or is not a regular file, is not locked and is no error:
// such a run has no settings of its own that another run could share.
//
// Thread-safety: one owner. Two objects on the same file exclude each other also within one
// process (flock locks belong to the open file description). Ownership: the object owns its
// descriptor; the destructor closes it, which releases the lock.
#pragma once

#include <functional>
#include <string>

namespace vendrel {

class tZamekBehu {
 public:
  // Opens aSoubor without locking it yet. Throws tChyba when a file that exists cannot be
  // opened.
  explicit tZamekBehu(const std::string& aSoubor);
  ~tZamekBehu();
  tZamekBehu(const tZamekBehu&) = delete;
  tZamekBehu& operator=(const tZamekBehu&) = delete;

  // Takes the lock if it is free now; true when it is held (always true without a file).
  bool ZkusZamknout();
  // Waits as long as it takes.
  void Zamkni();
  // Waits in steps of 100 ms and gives up as soon as aPrerusit returns true; true when held.
  bool Zamkni(const std::function<bool()>& aPrerusit);

 private:
  bool Flock(int aOperace);

  std::string fSoubor;
  int fFd = -1;
};

}  // namespace vendrel
