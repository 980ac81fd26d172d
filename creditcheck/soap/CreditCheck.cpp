/*
 * Downloads the two compressed lists from the Czech or Slovak CreditCheck service, and builds
 * links to company pages on their public sites. The public download methods upper-case the country
 * code and pick a private per-country method. Each of those calls Stahni with that country's
 * header type, proxy factory, configured address and proxy operation, and passes on the instance's
 * stop token. Odkaz assembles a link from the site base, the client id, the normalised ICO and,
 * when one is given, the form-encoded hash code.
 */
#include "creditcheck/CreditCheck.h"

#include <memory>

#include "common/Chyba.h"
#include "common/Format.h"
#include "common/Kodovani.h"
#include "creditcheck/CreditCheckAktualizaceCZ.h"
#include "creditcheck/CreditCheckAktualizaceSK.h"
#include "creditcheck/Nastaveni.h"
#include "creditcheck/SoapTransport.h"

namespace vendrel {
namespace {

// Credentials that Stahni writes into the header of every download.
constexpr const char* kLogin = "icafhkwootw";
constexpr const char* kPassword = "m4QpzrEk";

// Public pages; placeholder hosts like the service endpoints.
constexpr std::string_view kWebCZ = "https://www.creditcheck-cz.invalid/";
constexpr std::string_view kWebSK = "https://www.creditcheck-sk.invalid/";
// Sent as the cid parameter of every link.
constexpr std::string_view kClientId = "5d90c1a7-2f6b-4e38-a1c4-7b2e0f9d6c13";

using tOperace = std::string (CreditCheckAktualizaceSoap::*)();

// One authenticated call: proxy and header are made for it and released, header first, on
// every path; errors pass on unchanged.
template <typename THeader>
std::string Stahni(std::unique_ptr<CreditCheckAktualizaceSoap> (*aVytvorProxy)(std::string_view),
                   const std::string& aAdresa, tOperace aOperace, const std::stop_token& aStop) {
  std::string vysledek;
  // An empty configured address makes the proxy use its service's built-in endpoint.
  const std::unique_ptr<CreditCheckAktualizaceSoap> proxy = aVytvorProxy(aAdresa);
  proxy->NastavStop(aStop);
  // Declared after the proxy, so it is destroyed first. It must stay alive until the call returns,
  // because SendHeader only borrows it.
  const auto header = std::make_unique<THeader>();
  header->SetLogin(kLogin);
  header->SetPassword(kPassword);
  proxy->SendHeader(*header);
  vysledek = ((*proxy).*aOperace)();
  return vysledek;
}

// [[noreturn]] lets the Get methods end after this call without a return statement.
[[noreturn]] void NepodporovanaZeme(const std::string& aZeme) {
  throw tChyba(Format("CreditCheck: nelze stáhnout data pro zemi %s.", {aZeme}));
}

// Form encoding of the hash code: unreserved characters as they are, space as "+", every other
// byte of the UTF-8 text as %XX (a character above U+007F thus as its UTF-8 bytes).
std::string ZakodujHashCode(std::string_view aText) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  static constexpr std::string_view kBezeZmeny = "!$'()*-._@";
  std::string s;
  s.reserve(aText.size() * 3);
  for (const char c : aText) {
    // Unsigned, so a byte above 0x7F stays positive, and b >> 4 and b & 0x0F both index kHex
    // within 0 to 15.
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
        kBezeZmeny.find(c) != std::string_view::npos) {
      s += c;
    } else if (c == ' ') {
      s += '+';
    } else {
      // Example: "/" (0x2F) becomes "%2F", and "é", whose UTF-8 bytes are C3 A9, becomes "%C3%A9".
      s += '%';
      s += kHex[b >> 4];
      s += kHex[b & 0x0F];
    }
  }
  return s;
}

std::string Odkaz(std::string_view aWeb, const std::string& aIco,
                  std::string_view aUzivatelHashCode) {
  std::string s(aWeb);
  // The hash code decides the page: none gives the free page, and any non-empty one gives the full
  // page.
  s += aUzivatelHashCode.empty() ? "CCLfree.aspx" : "CCLfull.aspx";
  s += "?cid=";
  s += kClientId;
  s += "&ic=";
  // The ICO goes in as given; DejOdkazProIco has already trimmed and padded it.
  s += aIco;
  if (!aUzivatelHashCode.empty()) {
    s += "&code=";
    s += ZakodujHashCode(aUzivatelHashCode);
  }
  return s;
}

}  // namespace

std::string tCreditCheck::GetCreditChecksCompressed(std::string_view aZeme) {
  // Upper-casing accepts "cz" or "Cz"; there is no trimming, so " CZ" is rejected.
  const std::string zeme = VelkaAscii(aZeme);
  if (zeme == "CZ") return StahniCreditChecksCZ();
  if (zeme == "SK") return StahniCreditChecksSK();
  NepodporovanaZeme(zeme);
}

std::string tCreditCheck::GetZanikleSubjektyCompressed(std::string_view aZeme) {
  const std::string zeme = VelkaAscii(aZeme);
  if (zeme == "CZ") return StahniZanikleSubjektyCZ();
  if (zeme == "SK") return StahniZanikleSubjektySK();
  NepodporovanaZeme(zeme);
}

std::string tCreditCheck::StahniCreditChecksCZ() {
  return Stahni<CreditCheckAktualizaceCZ::CreditCheckHeader>(
      &CreditCheckAktualizaceCZ::CreateCreditCheckProxy, CreditCheckNastaveni().UrlCZ,
      &CreditCheckAktualizaceSoap::GetCreditChecksCompressed, fStop);
}

std::string tCreditCheck::StahniCreditChecksSK() {
  return Stahni<CreditCheckAktualizaceSK::CreditCheckHeader>(
      &CreditCheckAktualizaceSK::CreateCreditCheckProxy, CreditCheckNastaveni().UrlSK,
      &CreditCheckAktualizaceSoap::GetCreditChecksCompressed, fStop);
}

std::string tCreditCheck::StahniZanikleSubjektyCZ() {
  return Stahni<CreditCheckAktualizaceCZ::CreditCheckHeader>(
      &CreditCheckAktualizaceCZ::CreateCreditCheckProxy, CreditCheckNastaveni().UrlCZ,
      &CreditCheckAktualizaceSoap::GetZanikleSubjektyCompressed, fStop);
}

std::string tCreditCheck::StahniZanikleSubjektySK() {
  return Stahni<CreditCheckAktualizaceSK::CreditCheckHeader>(
      &CreditCheckAktualizaceSK::CreateCreditCheckProxy, CreditCheckNastaveni().UrlSK,
      &CreditCheckAktualizaceSoap::GetZanikleSubjektyCompressed, fStop);
}

tHttpKlient tCreditCheck::PripravHttpClient() {
  tHttpKlient klient;
  klient.NastavHlavicku("Content-Type", "text/xml; charset=utf-8");
  // An empty file name turns on libcurl's cookie engine without loading a file, so cookies
  // received are kept and sent on later requests of this handle.
  klient.Nastav(CURLOPT_COOKIEFILE, "");
  klient.Nastav(CURLOPT_FOLLOWLOCATION, 1L);
  // Redirects are followed, up to kSoapMaxPresmerovani of them.
  klient.Nastav(CURLOPT_MAXREDIRS, static_cast<long>(kSoapMaxPresmerovani));
  klient.NastavHlavicku("Accept", "application/xml");
  klient.NastavHlavicku("Accept-Charset", "utf-8");
  // Read anew here, so changed settings apply to the next client made.
  const tCreditCheckNastaveni nastaveni = CreditCheckNastaveni();
  klient.NastavCasoveLimity(nastaveni.TimeoutMs);
  klient.NastavOvereniCertifikatu(nastaveni);
  return klient;
}

std::string tCreditCheck::DejOdkazProIco(std::string_view aZeme, std::string_view aIco,
                                         std::string_view aUzivatelHashCode) {
  const std::string zeme = VelkaAscii(aZeme);
  std::string ico(aIco);
  // The ICO is normalised before the country check, which only picks the site base; an unsupported
  // country gives an empty string.
  NormalizujIco(ico);
  if (zeme == "CZ") return DejOdkazCZ(ico, aUzivatelHashCode);
  if (zeme == "SK") return DejOdkazSK(ico, aUzivatelHashCode);
  return {};
}

std::string tCreditCheck::DejOdkazCZ(const std::string& aIco, std::string_view aUzivatelHashCode) {
  return Odkaz(kWebCZ, aIco, aUzivatelHashCode);
}

std::string tCreditCheck::DejOdkazSK(const std::string& aIco, std::string_view aUzivatelHashCode) {
  return Odkaz(kWebSK, aIco, aUzivatelHashCode);
}

void tCreditCheck::NormalizujIco(std::string& aIco) {
  // Example: " 12345 " is trimmed to "12345", five characters, so three zeros are prepended to
  // give "00012345". An ICO of eight or more characters is left as it is.
  aIco = std::string(OrizniRidici(aIco));
  // The width counts characters as the UTF-16 text has them, not UTF-8 bytes.
  const std::size_t delka = DelkaUtf16(aIco);
  if (delka < 8) aIco.insert(0, 8 - delka, '0');
}

}  // namespace vendrel
