// tHttpKlient: an owned libcurl easy handle with its request header list and the trusted
// certificates it needs, released together. libcurl is initialised once per process by the
// first client. Every setting is checked when made and a failure thrown as tChyba.
// Not thread-safe: one client per call and thread. Movable, not copyable; the handle, the header
// list and the certificates keep their addresses across a move, so the options that point at
// them stay valid.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string_view>

#include "creditcheck/Nastaveni.h"

namespace vendrel {

class tHttpKlient {
 public:
  tHttpKlient();
  ~tHttpKlient();
  tHttpKlient(tHttpKlient&& aJiny) noexcept;
  tHttpKlient& operator=(tHttpKlient&& aJiny) noexcept;
  tHttpKlient(const tHttpKlient&) = delete;
  tHttpKlient& operator=(const tHttpKlient&) = delete;

  CURL* Handle() const { return fHandle; }

  // Sets an option; throws tChyba naming the option's failure.
  template <typename T>
  void Nastav(CURLoption aVolba, T aHodnota) {
    Over(curl_easy_setopt(fHandle, aVolba, aHodnota));
  }

  // Adds a request header "aNazev: aHodnota" (an empty value removes a header libcurl would add).
  void NastavHlavicku(std::string_view aNazev, std::string_view aHodnota);

  // Connect limit (name lookup, TCP and TLS handshake) of aMs and a stall limit for sending and
  // receiving: the transfer fails when less than one byte a second moves for aMs (rounded up to
  // whole seconds). libcurl averages the speed over the last few seconds, so a stall right after
  // a burst of data is noticed up to about five seconds later than aMs.
  void NastavCasoveLimity(long aMs);

  // Certificate validation by aNastaveni: the system's trust store plus the PEM certificates of
  // CaFile, or no validation at all when VerifyCertificate is false. Throws tChyba when CaFile
  // cannot be read or holds no certificate.
  void NastavOvereniCertifikatu(const tCreditCheckNastaveni& aNastaveni);

 private:
  struct tCertifikaty;

  void Over(CURLcode aKod) const;

  CURL* fHandle = nullptr;
  curl_slist* fHlavicky = nullptr;
  std::unique_ptr<tCertifikaty> fCertifikaty;
};

// Initialises libcurl for the process (once; later calls do nothing). Throws tChyba on failure.
void CurlInicializuj();

}  // namespace vendrel
