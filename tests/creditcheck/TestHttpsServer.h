// A scripted HTTPS server on 127.0.0.1 (ephemeral port) for tests of the SOAP exchange, with a
// self-signed certificate made at run time. Tests register handlers on Server() before Start()
// and read back every request the server received. Handlers that must stall call Cekej(), which
// returns when the test ends (destructor) so that no test waits for its own time-outs twice.
// Thread-safe where the server's worker threads meet the test: the request log and the stall.
#pragma once

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vendrel::test {

// A key and a self-signed certificate for 127.0.0.1 and localhost, the certificate also in a
// PEM file (for CaFile). Lives for the whole test program.
struct tTestCertifikat {
  EVP_PKEY* Klic = nullptr;
  X509* Certifikat = nullptr;
  std::string PemSoubor;
};

// Two distinct certificates: tests trust the first through CaFile and never the second.
const tTestCertifikat& DuveryhodnyCertifikat();
const tTestCertifikat& CiziCertifikat();

class tTestHttpsServer {
 public:
  struct tPozadavek {
    std::string Metoda;
    std::string Cesta;
    httplib::Headers Hlavicky;
    std::string Telo;

    // The value of a request header, or "" without one (names compared without case).
    std::string Hlavicka(const std::string& aNazev) const;
    bool MaHlavicku(const std::string& aNazev) const;
  };

  explicit tTestHttpsServer(const tTestCertifikat& aCertifikat = DuveryhodnyCertifikat());
  ~tTestHttpsServer();
  tTestHttpsServer(const tTestHttpsServer&) = delete;
  tTestHttpsServer& operator=(const tTestHttpsServer&) = delete;

  httplib::Server& Server() { return fServer; }
  void Start();
  int Port() const { return fPort; }
  std::string Url(std::string_view aCesta) const;

  // Every completed request so far, in the order the server finished them.
  std::vector<tPozadavek> Pozadavky() const;

  // Blocks the calling handler until the server is being destroyed.
  void Cekej();

 private:
  httplib::SSLServer fServer;
  int fPort = 0;
  std::thread fVlakno;
  mutable std::mutex fZamek;
  std::condition_variable fUvolneno;
  bool fKonec = false;
  std::vector<tPozadavek> fPozadavky;
};

// A SOAP 1.1 response whose wrapper <aOperaceResponse> holds <aOperaceResult> with aObsah
// (inserted as markup).
std::string SoapOdpoved(std::string_view aNamespace, std::string_view aOperace,
                        std::string_view aObsah);

// The message of the tChyba that aVolani throws, or "(no error)".
std::string ZpravaChyby(const std::function<void()>& aVolani);

}  // namespace vendrel::test
