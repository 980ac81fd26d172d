// The HTTP exchange of one SOAP call over libcurl: one fresh handle per call (own cookie store,
// no connection kept), POST with the four request headers, limits from the settings, up to five
// redirects that keep POST and the body, no retry, and the status, length and Content-Type rules
// that decide whether the body is read as SOAP. Failures are thrown as tChyba with the
// protocol's messages: "Error connecting to server: %s", "Error sending data: (%d) %s",
// "Error receiving data: (%d) %s" (libcurl's code and reason), and the HTTP-level ones.
// Thread-safe: a call shares nothing with other calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "creditcheck/Nastaveni.h"

namespace vendrel {

// The User-Agent of every request: a product name, then " SOAP 1.4".
inline constexpr std::string_view kSoapUserAgent = "VendrelCreditCheckImpService SOAP 1.4";
inline constexpr int kSoapMaxPresmerovani = 5;

// The longest response body a call accepts: twice the bound of an unpacked list and 1 MiB, far
// above what a list within that bound takes as Base64 of zlib inside a SOAP envelope (about 1.5
// times the list at worst). A longer body ends the call with "Error receiving data: the
// response is longer than %d bytes" as soon as it passes the bound.
std::uint64_t MaxDelkaOdpovedi(const tCreditCheckNastaveni& aNastaveni);

// Posts aTelo to aAdresa with the given SOAPAction (sent bare, without quotation marks) and
// returns the response body when it is to be read as SOAP: status below 300 or 500, not empty,
// Content-Type not exactly text/plain or text/html. Certificates and limits come from
// aNastaveni (VerifyCertificate, CaFile, TimeoutMs, and MaxRozbalenoB through
// MaxDelkaOdpovedi).
std::string PosliSoapPozadavek(const std::string& aAdresa, const std::string& aSoapAction,
                               const std::string& aTelo, const tCreditCheckNastaveni& aNastaveni);

}  // namespace vendrel
