// A Firebird server that belongs to one test, so that the test can stop it in the middle of an
// import run and start it again without disturbing the machine's server on port 3050 or any
// test running beside it. It is Debian's own server binary and configuration, started by
// firebird-vlastni.sh in a private mount namespace on a free loopback port, with a security
// database of its own whose SYSDBA password the object chooses.
//
// Needs root (mount namespace, bind mounts); without it the constructor throws tChyba saying
// so, and the test fails rather than skipping.
//
// Thread-safety: none. Ownership: the object owns the server process and its directory; the
// destructor stops the server and removes the directory. Databases the server has opened must
// not be used by an embedded engine until Zastav has returned.
#pragma once

#include <sys/types.h>

#include <string>

#include "tests/service/ProtokolTestu.h"

namespace vendrel {

class tVlastniServerFirebird {
 public:
  // Prepares the directory, chooses a port and a password, and starts the server (Spust).
  tVlastniServerFirebird();
  ~tVlastniServerFirebird();
  tVlastniServerFirebird(const tVlastniServerFirebird&) = delete;
  tVlastniServerFirebird& operator=(const tVlastniServerFirebird&) = delete;

  // Starts the server and returns once it accepts connections. Throws tChyba with the
  // script's standard error when it does not come up.
  void Spust();
  // Stops the server with SIGTERM (as `scripts/firebird-server.sh stop` does) and waits until
  // the process has ended; SIGKILL if it has not ended after a generous limit.
  void Zastav();
  bool Bezi() const { return fPid > 0; }

  // The server prefix of a connection string: "localhost/PORT:".
  std::string Server() const;
  int Port() const { return fPort; }
  const std::string& Heslo() const { return fHeslo; }

 private:
  tDocasnyAdresar fAdresar;
  int fPort = 0;
  std::string fHeslo;
  pid_t fPid = -1;
};

}  // namespace vendrel
