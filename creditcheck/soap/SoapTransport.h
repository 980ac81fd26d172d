// The HTTP exchange of one SOAP call over libcurl: one fresh handle per call (own cookie store,
// no connection kept), POST with the four request headers, limits from the settings, up to five
// redirects to https on the same host that keep POST and the body, no retry, a stop token, and the
// status, length and Content-Type rules that decide whether the body is read as SOAP. Failures are
// thrown as tChyba with the protocol's messages: "Error connecting to server: %s", "Error sending
// data: (%d) %s", "Error receiving data: (%d) %s" (libcurl's code and reason), and the HTTP-level
// ones. Thread-safe: a call shares nothing with other calls.
#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>

#include "creditcheck/Nastaveni.h"

namespace vendrel {

// The User-Agent of every request: a product name, then " SOAP 1.4".
inline constexpr std::string_view kSoapUserAgent = "VendrelCreditCheckImpService SOAP 1.4";
inline constexpr int kSoapMaxPresmerovani = 5;

// The longest response body a call accepts: twice the bound of an unpacked list and 1 MiB, far
// above what a list within that bound takes as Base64 of zlib inside a SOAP envelope (about 1.5
// times the list at worst), and never more than the XML reader takes (INT_MAX bytes). A longer
// body ends the call with "Error receiving data: the response is longer than %d bytes" as soon
// as it passes the bound. The body is held in memory of about its own size at every moment.
std::uint64_t MaxDelkaOdpovedi(const tCreditCheckNastaveni& aNastaveni);

// Posts aTelo to aAdresa with the given SOAPAction (sent bare, without quotation marks) and
// returns the response body when it is to be read as SOAP: status below 300 or 500, not empty,
// Content-Type not exactly text/plain or text/html. Certificates and limits come from
// aNastaveni (VerifyCertificate, CaFile, TimeoutMs, DownloadTimeLimitS, and MaxRozbalenoB
// through MaxDelkaOdpovedi).
// Redirects (at most five) are followed only to https on the host of aAdresa; another target
// fails the call with "Redirect (%d) to %s refused: only https on the same host is followed".
// The whole call, redirects included, ends after DownloadTimeLimitS with the Czech message
// "CreditCheck: stahování nebylo dokončeno v časovém limitu %d s (DownloadTimeLimit v
// Config.ini).". A stop requested through aStop, before or during the call, ends it within
// about a second by throwing tPreruseni.
std::string PosliSoapPozadavek(const std::string& aAdresa, const std::string& aSoapAction,
                               const std::string& aTelo, const tCreditCheckNastaveni& aNastaveni,
                               std::stop_token aStop = {});

}  // namespace vendrel
