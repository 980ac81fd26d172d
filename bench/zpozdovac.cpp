// A TCP relay on loopback that delays every byte by a fixed time in each direction, standing in
// for a LAN between the service and the Firebird server (the kernel's netem is not available).
// Data read at time t is written on at t + delay; reading goes on meanwhile, so the delay adds
// to each round trip without limiting the throughput of a stream.
//
// Usage: zpozdovac LISTEN_PORT TARGET_HOST TARGET_PORT DELAY_US [READY_FILE]
//        LISTEN_PORT 0 picks a free port; the port is written to READY_FILE (or printed).
// Runs until killed; every accepted connection gets its own pair of directions.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Hodiny = std::chrono::steady_clock;

struct tKus {
  Hodiny::time_point Kdy;
  std::vector<char> Data;  // empty: the source closed
};

// One direction: a reader stamps what arrives, a writer hands it on when its time has come.
class tSmer {
 public:
  tSmer(int aZ, int aDo, std::chrono::microseconds aZpozdeni)
      : fZ(aZ), fDo(aDo), fZpozdeni(aZpozdeni) {}

  void Cti() {
    for (;;) {
      std::vector<char> b(65536);
      const ssize_t n = read(fZ, b.data(), b.size());
      b.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
      const bool konec = n <= 0;
      {
        std::lock_guard<std::mutex> z(fMutex);
        fFronta.push_back({Hodiny::now() + fZpozdeni, std::move(b)});
      }
      fCv.notify_one();
      if (konec) return;
    }
  }

  void Pis() {
    for (;;) {
      tKus k;
      {
        std::unique_lock<std::mutex> z(fMutex);
        fCv.wait(z, [&] { return !fFronta.empty(); });
        k = std::move(fFronta.front());
        fFronta.pop_front();
      }
      // Sleep to shortly before the time, then spin: a sleep alone overshoots by tens of µs.
      const auto spanek = k.Kdy - std::chrono::microseconds(60);
      if (Hodiny::now() < spanek) std::this_thread::sleep_until(spanek);
      while (Hodiny::now() < k.Kdy) {
      }
      if (k.Data.empty()) {
        shutdown(fDo, SHUT_WR);
        return;
      }
      for (std::size_t odeslano = 0; odeslano < k.Data.size();) {
        const ssize_t n = write(fDo, k.Data.data() + odeslano, k.Data.size() - odeslano);
        if (n <= 0) {
          shutdown(fZ, SHUT_RD);
          return;
        }
        odeslano += static_cast<std::size_t>(n);
      }
    }
  }

 private:
  int fZ, fDo;
  std::chrono::microseconds fZpozdeni;
  std::mutex fMutex;
  std::condition_variable fCv;
  std::deque<tKus> fFronta;
};

int Pripoj(const char* aHost, const char* aPort) {
  addrinfo rady{}, *a = nullptr;
  rady.ai_socktype = SOCK_STREAM;
  if (getaddrinfo(aHost, aPort, &rady, &a) != 0 || !a) return -1;
  const int s = socket(a->ai_family, SOCK_STREAM, 0);
  if (s >= 0 && connect(s, a->ai_addr, a->ai_addrlen) != 0) {
    close(s);
    freeaddrinfo(a);
    return -1;
  }
  freeaddrinfo(a);
  return s;
}

void BezNagla(int s) {
  const int jedna = 1;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &jedna, sizeof jedna);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: zpozdovac LISTEN_PORT TARGET_HOST TARGET_PORT DELAY_US [READY_FILE]\n");
    return 2;
  }
  prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
  const std::chrono::microseconds zpozdeni(std::atol(argv[4]));
  const int l = socket(AF_INET, SOCK_STREAM, 0);
  const int jedna = 1;
  setsockopt(l, SOL_SOCKET, SO_REUSEADDR, &jedna, sizeof jedna);
  sockaddr_in adr{};
  adr.sin_family = AF_INET;
  adr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  adr.sin_port = htons(static_cast<std::uint16_t>(std::atoi(argv[1])));
  if (bind(l, reinterpret_cast<sockaddr*>(&adr), sizeof adr) != 0 || listen(l, 16) != 0) {
    std::perror("zpozdovac: listen");
    return 1;
  }
  socklen_t delka = sizeof adr;
  getsockname(l, reinterpret_cast<sockaddr*>(&adr), &delka);
  const std::string port = std::to_string(ntohs(adr.sin_port));
  if (argc > 5) {
    const std::string docasny = std::string(argv[5]) + ".tmp";
    if (FILE* f = std::fopen(docasny.c_str(), "w")) {
      std::fprintf(f, "%s\n", port.c_str());
      std::fclose(f);
      std::rename(docasny.c_str(), argv[5]);
    }
  } else {
    std::printf("%s\n", port.c_str());
    std::fflush(stdout);
  }
  for (;;) {
    const int k = accept(l, nullptr, nullptr);
    if (k < 0) continue;
    const int s = Pripoj(argv[2], argv[3]);
    if (s < 0) {
      close(k);
      continue;
    }
    BezNagla(k);
    BezNagla(s);
    // The connection's threads own it; they end when both directions have closed.
    std::thread([k, s, zpozdeni] {
      tSmer tam(k, s, zpozdeni), zpet(s, k, zpozdeni);
      std::thread vlakna[] = {std::thread([&] { tam.Cti(); }), std::thread([&] { tam.Pis(); }),
                              std::thread([&] { zpet.Cti(); }), std::thread([&] { zpet.Pis(); })};
      for (std::thread& v : vlakna) v.join();
      close(k);
      close(s);
    }).detach();
  }
}
