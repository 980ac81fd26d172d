// A local user other than the service's: a child process that drops to "nobody" (the tests run
// as root) and does what an attacker would. Test-only.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>

namespace vendrel {

inline constexpr uid_t kNobody = 65534;

// Runs aAkce as nobody in a child process; its result (0..255) is the child's exit status.
inline int JakoJinyUzivatel(const std::function<int()>& aAkce) {
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(99);
    ::_exit(aAkce());
  }
  int stav = 0;
  ::waitpid(pid, &stav, 0);
  return WIFEXITED(stav) ? WEXITSTATUS(stav) : -1;
}

// errno of opening aSoubor for reading as nobody, 0 when it opened.
inline int ChybaOtevreniJakoJiny(const std::string& aSoubor) {
  return JakoJinyUzivatel([&] {
    const int fd = ::open(aSoubor.c_str(), O_RDONLY | O_NONBLOCK);
    return fd >= 0 ? 0 : errno;
  });
}

// A child process (as nobody when aJakoJiny, else as root) that holds an exclusive flock on
// aSoubor until the object goes; Pid() is the holder. Drzi() tells whether it got the lock.
class tDrzitelCizihoZamku {
 public:
  tDrzitelCizihoZamku(const std::string& aSoubor, bool aJakoJiny = true) {
    int roura[2];
    if (::pipe(roura) != 0) throw std::runtime_error("pipe failed");
    fPid = ::fork();
    if (fPid < 0) throw std::runtime_error("fork failed");
    if (fPid == 0) {
      ::close(roura[0]);
      if (aJakoJiny && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(99);
      const int fd = ::open(aSoubor.c_str(), O_RDONLY | O_NONBLOCK);
      const char ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? '1' : '0';
      (void)!::write(roura[1], &ok, 1);
      ::pause();  // until killed
      ::_exit(0);
    }
    ::close(roura[1]);
    char ok = '0';
    (void)!::read(roura[0], &ok, 1);
    ::close(roura[0]);
    fDrzi = ok == '1';
  }
  ~tDrzitelCizihoZamku() {
    ::kill(fPid, SIGKILL);
    ::waitpid(fPid, nullptr, 0);
  }
  tDrzitelCizihoZamku(const tDrzitelCizihoZamku&) = delete;
  tDrzitelCizihoZamku& operator=(const tDrzitelCizihoZamku&) = delete;
  pid_t Pid() const { return fPid; }
  bool Drzi() const { return fDrzi; }

 private:
  pid_t fPid = -1;
  bool fDrzi = false;
};

}  // namespace vendrel
