/*
 * A TCP relay listens on a loopback port chosen by the kernel and forwards each accepted
 * connection to aCilovyPort on loopback. One thread runs Smycka around poll. Zmraz removes every
 * connection from the poll set, so bytes wait in the kernel buffers until Rozmraz. They and the
 * destructor wake the thread by writing to the fBuzeni pipe. fSockety, guarded by fZamek, lets
 * Neprectenych count the waiting bytes from another thread.
 */
#include "tests/support/ZamrzajiciRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/Chyba.h"

namespace vendrel::test {
namespace {

sockaddr_in Loopback(int aPort) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  // Port 0 makes bind pick a free port, which getsockname reads back below.
  a.sin_port = htons(static_cast<std::uint16_t>(aPort));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// Writes the whole buffer; false when the peer is gone.
bool ZapisVse(int aSocket, const char* aData, std::size_t aDelka) {
  while (aDelka > 0) {
    // MSG_NOSIGNAL makes a closed peer give EPIPE instead of raising SIGPIPE.
    const ssize_t n = send(aSocket, aData, aDelka, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // 0 or an error other than EINTR means the peer is gone.
    if (n <= 0) return false;
    aData += n;
    aDelka -= static_cast<std::size_t>(n);
  }
  return true;
}

struct tSpojeni {
  int Klient;
  int Server;
};

}  // namespace

tZamrzajiciRelay::tZamrzajiciRelay(int aCilovyPort) : fCilovyPort(aCilovyPort) {
  fNaslouchani = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fNaslouchani < 0) throw tChyba("relay: socket failed");
  sockaddr_in a = Loopback(0);
  if (bind(fNaslouchani, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      listen(fNaslouchani, 16) != 0) {
    close(fNaslouchani);
    throw tChyba(std::string("relay: bind/listen failed: ") + std::strerror(errno));
  }
  socklen_t delka = sizeof a;
  getsockname(fNaslouchani, reinterpret_cast<sockaddr*>(&a), &delka);
  fPort = ntohs(a.sin_port);
  if (pipe2(fBuzeni, O_CLOEXEC) != 0) {
    close(fNaslouchani);
    throw tChyba("relay: pipe failed");
  }
  // The thread starts last, once every descriptor it polls exists.
  fVlakno = std::thread([this] { Smycka(); });
}

tZamrzajiciRelay::~tZamrzajiciRelay() {
  // Set before waking, so the loop's next check ends it and join returns.
  fKonec = true;
  Probud();
  fVlakno.join();
  close(fNaslouchani);
  close(fBuzeni[0]);
  close(fBuzeni[1]);
}

std::string tZamrzajiciRelay::Server() const {
  // A server prefix in Firebird's host/port: form, to be placed before the database path.
  return "127.0.0.1/" + std::to_string(fPort) + ":";
}

void tZamrzajiciRelay::Zmraz() {
  fZmrazeno = true;
  Probud();
}

void tZamrzajiciRelay::Rozmraz() {
  fZmrazeno = false;
  Probud();
}

std::size_t tZamrzajiciRelay::Neprectenych() const {
  std::lock_guard<std::mutex> z(fZamek);
  std::size_t celkem = 0;
  for (const int s : fSockety) {
    int n = 0;
    // FIONREAD gives the bytes queued for reading; both sides of every open connection are summed.
    if (ioctl(s, FIONREAD, &n) == 0 && n > 0) celkem += static_cast<std::size_t>(n);
  }
  return celkem;
}

void tZamrzajiciRelay::Probud() const {
  const char c = 0;
  [[maybe_unused]] const ssize_t n = write(fBuzeni[1], &c, 1);
}

void tZamrzajiciRelay::Smycka() {
  std::vector<tSpojeni> spojeni;
  std::vector<char> buffer(64 * 1024);
  auto zavri = [&](std::size_t i) {
    {
      std::lock_guard<std::mutex> z(fZamek);
      std::erase(fSockety, spojeni[i].Klient);
      std::erase(fSockety, spojeni[i].Server);
    }
    close(spojeni[i].Klient);
    close(spojeni[i].Server);
    spojeni.erase(spojeni.begin() + static_cast<std::ptrdiff_t>(i));
  };
  while (!fKonec) {
    // Read once, so the poll set and the forwarding below agree on one state for this pass.
    const bool zmrazeno = fZmrazeno;
    // fd[0] is the wake pipe and fd[1] the listener; connection k then takes fd[2 + 2k] (client)
    // and fd[3 + 2k] (server).
    std::vector<pollfd> fd = {{fBuzeni[0], POLLIN, 0}, {fNaslouchani, POLLIN, 0}};
    if (!zmrazeno) {
      for (const tSpojeni& s : spojeni) {
        fd.push_back({s.Klient, POLLIN, 0});
        fd.push_back({s.Server, POLLIN, 0});
      }
    }
    // Waits without a timeout; only a wake byte or socket activity ends the wait.
    if (poll(fd.data(), fd.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fd[0].revents != 0) {
      char c[64];
      [[maybe_unused]] const ssize_t n = read(fBuzeni[0], c, sizeof c);
      continue;  // the state may have changed: poll again with the new set
    }
    if (fd[1].revents & POLLIN) {
      const int klient = accept4(fNaslouchani, nullptr, nullptr, SOCK_CLOEXEC);
      if (klient >= 0) {
        ++fPrijato;
        const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in cil = Loopback(fCilovyPort);
        // When the target refuses, the client is closed at once, but the connection still counts
        // in fPrijato.
        if (server < 0 || connect(server, reinterpret_cast<sockaddr*>(&cil), sizeof cil) != 0) {
          if (server >= 0) close(server);
          close(klient);
        } else {
          const int ano = 1;
          // TCP_NODELAY sends small protocol packets on without batching.
          setsockopt(klient, IPPROTO_TCP, TCP_NODELAY, &ano, sizeof ano);
          setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &ano, sizeof ano);
          spojeni.push_back({klient, server});
          std::lock_guard<std::mutex> z(fZamek);
          fSockety.push_back(klient);
          fSockety.push_back(server);
        }
      }
    }
    if (zmrazeno) continue;
    // Walk backwards so that closing a connection does not disturb the indices still to come.
    for (std::size_t k = (fd.size() - 2) / 2; k-- > 0;) {
      if (fZmrazeno) break;  // frozen meanwhile: not one more byte
      for (int strana = 0; strana < 2; ++strana) {
        const pollfd& p = fd[2 + 2 * k + static_cast<std::size_t>(strana)];
        if (p.revents == 0) continue;
        const int z = strana == 0 ? spojeni[k].Klient : spojeni[k].Server;
        const int do_ = strana == 0 ? spojeni[k].Server : spojeni[k].Klient;
        const ssize_t n = recv(z, buffer.data(), buffer.size(), 0);
        // 0 means the peer closed, and a failed write means the other side is gone; either closes
        // both sockets.
        if (n <= 0 || !ZapisVse(do_, buffer.data(), static_cast<std::size_t>(n))) {
          zavri(k);
          break;
        }
        // Counts only bytes going from client to server.
        if (strana == 0) fKServeru += static_cast<std::size_t>(n);
      }
    }
  }
  // On exit, closes every remaining connection, from the last one down.
  for (std::size_t i = spojeni.size(); i-- > 0;) zavri(i);
}

}  // namespace vendrel::test
