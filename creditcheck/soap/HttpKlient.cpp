/*
 * Wraps one libcurl easy handle. Construction initialises libcurl once and creates the handle;
 * every option goes through Over so a failure throws; the destructor or a move assignment releases
 * the handle together with the header list. Trusted certificates from CaFile are read into a
 * heap-held tCertifikaty, whose address is handed to libcurl so that the SSL context callback
 * Pridej can add them to each TLS context libcurl builds. The client must therefore outlive any
 * transfer made with its handle.
 */
#include "creditcheck/HttpKlient.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <mutex>
#include <string>
#include <vector>

#include "common/Chyba.h"
#include "common/Format.h"

namespace vendrel {

namespace {

struct tBioDeleter {
  void operator()(BIO* aBio) const { BIO_free(aBio); }
};

}  // namespace

struct tHttpKlient::tCertifikaty {
  struct tX509Deleter {
    void operator()(X509* aCert) const { X509_free(aCert); }
  };
  // Owns one reference to each certificate read from CaFile; the list lives as long as the client
  // because libcurl's callback reads it when it builds a TLS context.
  std::vector<std::unique_ptr<X509, tX509Deleter>> Seznam;

  // libcurl's SSL context callback: adds the extra certificates to the store that libcurl has
  // already filled from the system's trust store, so CaFile extends the trusted set instead of
  // replacing it. A certificate already in the store is accepted by OpenSSL without error.
  static CURLcode Pridej(CURL*, void* aSslCtx, void* aCertifikaty) {
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(aSslCtx));
    if (store == nullptr) return CURLE_SSL_CERTPROBLEM;
    for (const auto& c : static_cast<const tCertifikaty*>(aCertifikaty)->Seznam) {
      // A certificate the store rejects makes the transfer fail with CURLE_SSL_CERTPROBLEM; the
      // error is cleared so it does not linger in this thread's OpenSSL queue.
      if (X509_STORE_add_cert(store, c.get()) != 1) {
        ERR_clear_error();
        return CURLE_SSL_CERTPROBLEM;
      }
    }
    return CURLE_OK;
  }
};

void CurlInicializuj() {
  // Both statics outlive the call, so a failed global init is reported again by every later call
  // instead of being retried.
  static std::once_flag once;
  static CURLcode kod = CURLE_OK;
  std::call_once(once, [] { kod = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (kod != CURLE_OK) {
    throw tChyba(Format("libcurl cannot be initialised: %s", {curl_easy_strerror(kod)}));
  }
}

tHttpKlient::tHttpKlient() {
  CurlInicializuj();
  fHandle = curl_easy_init();
  if (fHandle == nullptr) throw tChyba("libcurl cannot create a transfer handle");
  // No signals: the service is multithreaded and name lookups must not use SIGALRM.
  Nastav(CURLOPT_NOSIGNAL, 1L);
}

tHttpKlient::~tHttpKlient() {
  if (fHandle != nullptr) curl_easy_cleanup(fHandle);
  curl_slist_free_all(fHlavicky);
}

tHttpKlient::tHttpKlient(tHttpKlient&& aJiny) noexcept
    : fHandle(aJiny.fHandle),
      fHlavicky(aJiny.fHlavicky),
      fCertifikaty(std::move(aJiny.fCertifikaty)) {
  aJiny.fHandle = nullptr;
  aJiny.fHlavicky = nullptr;
}

tHttpKlient& tHttpKlient::operator=(tHttpKlient&& aJiny) noexcept {
  if (this != &aJiny) {
    if (fHandle != nullptr) curl_easy_cleanup(fHandle);
    curl_slist_free_all(fHlavicky);
    fHandle = aJiny.fHandle;
    fHlavicky = aJiny.fHlavicky;
    fCertifikaty = std::move(aJiny.fCertifikaty);
    aJiny.fHandle = nullptr;
    aJiny.fHlavicky = nullptr;
  }
  return *this;
}

void tHttpKlient::Over(CURLcode aKod) const {
  if (aKod != CURLE_OK) throw tChyba(Format("libcurl: %s", {curl_easy_strerror(aKod)}));
}

void tHttpKlient::NastavHlavicku(std::string_view aNazev, std::string_view aHodnota) {
  std::string radek(aNazev);
  // Example: ("Accept", "") gives "Accept:", and ("Accept", "x") gives "Accept: x".
  radek += aHodnota.empty() ? ":" : ": ";
  radek += aHodnota;
  curl_slist* novy = curl_slist_append(fHlavicky, radek.c_str());
  if (novy == nullptr) throw tChyba("libcurl: out of memory for a request header");
  fHlavicky = novy;
  // The option is set again after every append, because the first append turns a null list into a
  // new head that libcurl must be given.
  Nastav(CURLOPT_HTTPHEADER, fHlavicky);
}

void tHttpKlient::NastavCasoveLimity(long aMs) {
  // Example: aMs 1500 gives a 1500 ms connect limit and a stall window of (1500 + 999) / 1000 = 2
  // s. A zero or negative aMs is raised to 1 ms, so the window is never shorter than 1 s.
  const long ms = aMs > 0 ? aMs : 1;
  Nastav(CURLOPT_CONNECTTIMEOUT_MS, ms);
  Nastav(CURLOPT_LOW_SPEED_LIMIT, 1L);
  Nastav(CURLOPT_LOW_SPEED_TIME, (ms + 999) / 1000);
}

void tHttpKlient::NastavOvereniCertifikatu(const tCreditCheckNastaveni& aNastaveni) {
  if (!aNastaveni.VerifyCertificate) {
    Nastav(CURLOPT_SSL_VERIFYPEER, 0L);
    Nastav(CURLOPT_SSL_VERIFYHOST, 0L);
    return;
  }
  Nastav(CURLOPT_SSL_VERIFYPEER, 1L);
  Nastav(CURLOPT_SSL_VERIFYHOST, 2L);
  if (aNastaveni.CaFile.empty()) return;

  // Builds the exception after emptying the OpenSSL error queue, so no stale error is left for
  // later calls on this thread.
  const auto chyba = [&] {
    ERR_clear_error();
    return tChyba(Format("Error connecting to server: cannot read trusted certificates from '%s'",
                         {aNastaveni.CaFile}));
  };
  std::unique_ptr<BIO, tBioDeleter> bio(BIO_new_file(aNastaveni.CaFile.c_str(), "r"));
  if (!bio) throw chyba();
  auto certifikaty = std::make_unique<tCertifikaty>();
  while (X509* c = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    certifikaty->Seznam.emplace_back(c);
  }
  // The loop ends with "no start line" at the end of the file; anything else is a broken file.
  const unsigned long e = ERR_peek_last_error();
  // An empty list fails too: a file without any PEM certificate would otherwise add nothing and
  // pass unnoticed.
  if (certifikaty->Seznam.empty() ||
      (e != 0 && !(ERR_GET_LIB(e) == ERR_LIB_PEM && ERR_GET_REASON(e) == PEM_R_NO_START_LINE))) {
    throw chyba();
  }
  ERR_clear_error();
  fCertifikaty = std::move(certifikaty);
  Nastav(CURLOPT_SSL_CTX_DATA, static_cast<void*>(fCertifikaty.get()));
  Nastav(CURLOPT_SSL_CTX_FUNCTION, &tCertifikaty::Pridej);
}

}  // namespace vendrel
