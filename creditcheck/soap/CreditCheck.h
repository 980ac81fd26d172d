// tCreditCheck: the service's client of the Czech and Slovak CreditCheck web services.
// Holds only the stop token it was made with: every call makes and releases its own proxy and
// header, so an instance may be made, used for one call and released. Not shared between
// threads; the stop may be requested from any thread.
// The endpoints come from CreditCheckNastaveni() (UrlCZ, UrlSK; empty = built-in), read at each
// call, as are the certificate settings and limits of the exchange.
#pragma once

#include <stop_token>
#include <string>
#include <string_view>

#include "common/PametovyProud.h"
#include "creditcheck/HttpKlient.h"

namespace vendrel {

class tCreditCheck {
 public:
  // A stop requested through aStop ends a download, before it connects or while it runs, with
  // tPreruseni (common/Chyba.h). The default token never stops.
  explicit tCreditCheck(std::stop_token aStop = {}) : fStop(std::move(aStop)) {}

  // The result text of the operation of the same name at the service of aZeme ("CZ" or "SK",
  // any letter case, not trimmed). Throws tChyba "CreditCheck: nelze stáhnout data pro zemi %s."
  // for another country, and the SOAP layer's error unchanged for a failed call.
  std::string GetCreditChecksCompressed(std::string_view aZeme);
  std::string GetZanikleSubjektyCompressed(std::string_view aZeme);

  // A new libcurl client preset for XML over HTTP (headers, cookies, redirects, limits,
  // certificate settings); the caller owns it.
  tHttpKlient PripravHttpClient();

  // The address of the company's page on the public CreditCheck site of aZeme: the free page
  // without a hash code, the full page with it. Empty for a country other than CZ and SK.
  // Never throws for bad input.
  static std::string DejOdkazProIco(std::string_view aZeme, std::string_view aIco,
                                    std::string_view aUzivatelHashCode);

 private:
  std::string StahniCreditChecksCZ();
  std::string StahniCreditChecksSK();
  std::string StahniZanikleSubjektyCZ();
  std::string StahniZanikleSubjektySK();

  static std::string DejOdkazCZ(const std::string& aIco, std::string_view aUzivatelHashCode);
  static std::string DejOdkazSK(const std::string& aIco, std::string_view aUzivatelHashCode);
  // Trims characters of code 32 or less from both ends, then pads with "0" on the left to 8.
  static void NormalizujIco(std::string& aIco);

  std::stop_token fStop;
};

}  // namespace vendrel
