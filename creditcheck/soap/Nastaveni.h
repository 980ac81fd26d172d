// Settings of the CreditCheck client that come from Config.ini (section CreditCheck) rather
// than from the fixed service definitions. The worker fills them once after reading its
// configuration; the client reads them for every call. Thread-safe: the process-wide copy is
// guarded by a lock and handed out by value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vendrel {

struct tCreditCheckNastaveni {
  std::string UrlCZ;               // endpoint override of the Czech service; empty = built-in
  std::string UrlSK;               // endpoint override of the Slovak service; empty = built-in
  std::string CaFile;              // extra trusted certificates (PEM); empty = none
  bool VerifyCertificate = true;   // false accepts any server certificate
  long TimeoutMs = 60000;          // connect, send and receive limits (tests shorten them)
  long DownloadTimeLimitS = 1800;  // total time of one call, redirects included, seconds
  std::uint64_t MaxRozbalenoB = 1ull << 30;  // upper bound of one unpacked list, bytes
};

// The settings in force for this process (defaults until set).
tCreditCheckNastaveni CreditCheckNastaveni();
void NastavCreditCheckNastaveni(const tCreditCheckNastaveni& aNastaveni);

// True when the endpoint aUrl (UrlCZ, UrlSK) would be called without TLS: any address that is
// not empty (empty = the built-in https endpoint) and does not start with "https://" (letter
// case and surrounding blanks aside); libcurl takes an address without a scheme as plain http.
// The login and password then cross the network readable by anyone on the way.
bool JeNesifrovanaAdresa(std::string_view aUrl);

}  // namespace vendrel
