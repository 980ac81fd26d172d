#include "TestHttpsServer.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "common/Chyba.h"

namespace vendrel::test {
namespace {

// Setup failures throw std::runtime_error, not tChyba, so ZpravaChyby never mistakes a broken
// fixture for the error under test.
void Over(bool aOk, const char* aCo) {
  if (!aOk) throw std::runtime_error(std::string("test certificate: ") + aCo);
}

tTestCertifikat VytvorCertifikat(const char* aJmeno, long aSerial) {
  tTestCertifikat c;
  c.Klic = EVP_EC_gen("P-256");
  Over(c.Klic != nullptr, "EVP_EC_gen");
  c.Certifikat = X509_new();
  X509* x = c.Certifikat;
  Over(x != nullptr, "X509_new");
  // Version value 2 means X.509 v3, which the extensions added below require.
  Over(X509_set_version(x, 2) == 1, "X509_set_version");
  Over(ASN1_INTEGER_set(X509_get_serialNumber(x), aSerial) == 1, "serial");
  // The certificate is valid from one hour before now until seven days after (7 × 86400 seconds).
  Over(X509_gmtime_adj(X509_getm_notBefore(x), -3600) != nullptr, "notBefore");
  Over(X509_gmtime_adj(X509_getm_notAfter(x), 7 * 86400) != nullptr, "notAfter");
  Over(X509_set_pubkey(x, c.Klic) == 1, "X509_set_pubkey");
  X509_NAME* jmeno = X509_get_subject_name(x);
  Over(X509_NAME_add_entry_by_txt(jmeno, "CN", MBSTRING_ASC,
                                  reinterpret_cast<const unsigned char*>(aJmeno), -1, -1, 0) == 1,
       "CN");
  // Issuer equals subject, and the certificate is signed with its own key below, so it is
  // self-signed.
  Over(X509_set_issuer_name(x, jmeno) == 1, "issuer");
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
  // The subjectAltName entries match the host in Url() for hostname checks, and CA:TRUE lets the
  // certificate act as its own trust anchor when loaded as CaFile.
  for (const auto& [nid, hodnota] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, hodnota);
    Over(ext != nullptr, "extension");
    // X509_add_ext stores a copy, so the extension is freed before the result is checked, whatever
    // that result.
    const int ok = X509_add_ext(x, ext, -1);
    X509_EXTENSION_free(ext);
    Over(ok == 1, "X509_add_ext");
  }
  Over(X509_sign(x, c.Klic, EVP_sha256()) > 0, "X509_sign");

  // mkstemp replaces the XXXXXX in this writable array, leaving the real path in it for PemSoubor.
  char sablona[] = "/tmp/vendrel-test-cert-XXXXXX";
  const int fd = mkstemp(sablona);
  Over(fd >= 0, "mkstemp");
  FILE* f = fdopen(fd, "w");
  Over(f != nullptr, "fdopen");
  // fclose runs whether or not the write succeeded; checking both catches a write that only fails
  // when flushed.
  const bool zapsano = PEM_write_X509(f, x) == 1;
  Over(std::fclose(f) == 0 && zapsano, "PEM_write_X509");
  c.PemSoubor = sablona;
  return c;
}

// Keys, certificates and their files live until the test program ends.
const tTestCertifikat& Zapamatuj(tTestCertifikat aCert) {
  // Its destructor runs at static destruction, freeing each key and certificate and deleting its
  // PEM file.
  struct tUlozene {
    std::vector<std::unique_ptr<tTestCertifikat>> Seznam;
    ~tUlozene() {
      for (const auto& c : Seznam) {
        X509_free(c->Certifikat);
        EVP_PKEY_free(c->Klic);
        std::remove(c->PemSoubor.c_str());
      }
    }
  };
  static tUlozene ulozene;
  // The two certificate getters may first run on different threads at once, so pushes into the
  // shared list are serialised.
  static std::mutex zamek;
  std::lock_guard lock(zamek);
  // Heap allocation keeps returned references valid when the vector grows.
  ulozene.Seznam.push_back(std::make_unique<tTestCertifikat>(std::move(aCert)));
  return *ulozene.Seznam.back();
}

}  // namespace

const tTestCertifikat& DuveryhodnyCertifikat() {
  // Created once, on first call, with thread-safe initialisation; distinct serials (1 and 2) keep
  // the two certificates apart.
  static const tTestCertifikat& c = Zapamatuj(VytvorCertifikat("vendrel-test-trusted", 1));
  return c;
}

const tTestCertifikat& CiziCertifikat() {
  static const tTestCertifikat& c = Zapamatuj(VytvorCertifikat("vendrel-test-stranger", 2));
  return c;
}

std::string tTestHttpsServer::tPozadavek::Hlavicka(const std::string& aNazev) const {
  const auto it = Hlavicky.find(aNazev);
  return it == Hlavicky.end() ? std::string() : it->second;
}

bool tTestHttpsServer::tPozadavek::MaHlavicku(const std::string& aNazev) const {
  return Hlavicky.find(aNazev) != Hlavicky.end();
}

tTestHttpsServer::tTestHttpsServer(const tTestCertifikat& aCertifikat)
    : fServer(aCertifikat.Certifikat, aCertifikat.Klic) {
  if (!fServer.is_valid()) throw std::runtime_error("test server: TLS context not valid");
  // Idle keep-alive connections are closed after one second.
  fServer.set_keep_alive_timeout(1);
  // Recorded before the response is written, so a test that has its answer sees the request.
  fServer.set_post_routing_handler([this](const httplib::Request& aPoz, httplib::Response&) {
    std::lock_guard lock(fZamek);
    // A copy of method, path, headers and body, appended under the lock because handlers run on
    // server worker threads.
    fPozadavky.push_back({aPoz.method, aPoz.path, aPoz.headers, aPoz.body});
  });
}

// Handlers stalled in Cekej are released before stop() and join, which would otherwise wait on
// them for up to 60 seconds.
tTestHttpsServer::~tTestHttpsServer() {
  {
    std::lock_guard lock(fZamek);
    fKonec = true;
  }
  fUvolneno.notify_all();
  // Joinable only after Start; an unstarted server has no thread to stop.
  if (fVlakno.joinable()) {
    fServer.stop();
    fVlakno.join();
  }
}

void tTestHttpsServer::Start() {
  // Binds an ephemeral port on loopback and returns it, or a value ≤ 0 on failure.
  fPort = fServer.bind_to_any_port("127.0.0.1");
  if (fPort <= 0) throw std::runtime_error("test server: cannot bind to 127.0.0.1");
  // Start then polls until the server reports running, so a request sent right after Start is
  // served.
  fVlakno = std::thread([this] { fServer.listen_after_bind(); });
  while (!fServer.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Uses the IP form to match the certificate's IP entry; aCesta should begin with "/".
std::string tTestHttpsServer::Url(std::string_view aCesta) const {
  return "https://127.0.0.1:" + std::to_string(fPort) + std::string(aCesta);
}

// Returns a copy taken under the lock, so the test can read while workers keep appending.
std::vector<tTestHttpsServer::tPozadavek> tTestHttpsServer::Pozadavky() const {
  std::lock_guard lock(fZamek);
  return fPozadavky;
}

// The predicate covers spurious wakeups and a destructor that ran before the wait; after 60
// seconds the handler resumes anyway.
void tTestHttpsServer::Cekej() {
  std::unique_lock lock(fZamek);
  fUvolneno.wait_for(lock, std::chrono::seconds(60), [this] { return fKonec; });
}

// For operation "X" the body is <XResponse xmlns="ns"><XResult>aObsah</XResult></XResponse>;
// aObsah is not escaped.
std::string SoapOdpoved(std::string_view aNamespace, std::string_view aOperace,
                        std::string_view aObsah) {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
      "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><";
  s.append(aOperace).append("Response xmlns=\"").append(aNamespace).append("\"><");
  s.append(aOperace).append("Result>").append(aObsah).append("</");
  s.append(aOperace).append("Result></").append(aOperace).append("Response></soap:Body>");
  s += "</soap:Envelope>";
  return s;
}

// Only tChyba is caught; any other exception propagates to the test.
std::string ZpravaChyby(const std::function<void()>& aVolani) {
  try {
    aVolani();
  } catch (const tChyba& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace vendrel::test
