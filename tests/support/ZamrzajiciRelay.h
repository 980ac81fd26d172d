// tZamrzajiciRelay: a TCP relay on loopback that can freeze, standing for a database server
// that accepts connections and then stops answering.
//
// It listens on 127.0.0.1 at a port of its own and relays every accepted connection to the
// target (by default the Firebird server at 127.0.0.1:3050), byte for byte in both directions.
// Zmraz() stops the passing of bytes in both directions at once: every connection stays open,
// nothing is closed or reset, the peer simply never hears anything again, as with a server that
// hangs or a network path that drops everything. Connections accepted while frozen are held
// the same way. Rozmraz() lets the bytes through again.
//
// Use "127.0.0.1/<Port()>:<path>" as the connection string.
//
// Thread-safety: Zmraz, Rozmraz and the counters may be called from any thread; the relay runs
// its own thread. Lifetime: the destructor stops the thread and closes every socket.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vendrel::test {

class tZamrzajiciRelay {
 public:
  explicit tZamrzajiciRelay(int aCilovyPort = 3050);
  ~tZamrzajiciRelay();
  tZamrzajiciRelay(const tZamrzajiciRelay&) = delete;
  tZamrzajiciRelay& operator=(const tZamrzajiciRelay&) = delete;

  int Port() const { return fPort; }
  // "127.0.0.1/<port>:" - the server prefix of a connection string through the relay.
  std::string Server() const;

  void Zmraz();
  void Rozmraz();

  // Bytes passed from the client to the server so far.
  std::size_t PredanoKServeru() const { return fKServeru.load(); }
  // Connections accepted so far.
  int Prijato() const { return fPrijato.load(); }
  // Bytes that either side has sent and the relay has not read. While frozen, a client whose
  // request or answer sits here is inside a call, waiting for an answer that never comes.
  std::size_t Neprectenych() const;

 private:
  void Smycka();
  void Probud() const;

  int fCilovyPort;
  int fNaslouchani = -1;
  int fPort = 0;
  int fBuzeni[2] = {-1, -1};
  std::atomic<bool> fZmrazeno{false};
  std::atomic<bool> fKonec{false};
  std::atomic<std::size_t> fKServeru{0};
  std::atomic<int> fPrijato{0};
  mutable std::mutex fZamek;
  std::vector<int> fSockety;  // both sockets of every connection, guarded by fZamek
  std::thread fVlakno;
};

}  // namespace vendrel::test
