// Test-side client of creditcheck-sim: HTTPS requests that trust the service's generated
// certificate, the SOAP request a CreditCheck client sends, and the decoding of responses
// and payloads (libxml2, Base64, zlib) written independently of the service's own code.
// Not thread-safe: one client per thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace httplib {
class SSLClient;
}

namespace vendrel::sim::test {

struct tOdpovedHttp {
  bool Prenos = true;  // false when no complete response arrived (cut, reset, time-out)
  std::string Chyba;   // transport failure, when Prenos is false
  int Status = 0;
  std::string Typ;  // Content-Type
  std::string Location;
  std::string SetCookie;
  std::string Telo;
};

struct tSoapZadost {
  std::string Zeme = "cz";  // path and namespace: "cz" or "sk"
  std::string Operace = "GetCreditChecksCompressed";
  std::optional<std::string> Login = "icafhkwootw";
  std::optional<std::string> Heslo = "m4QpzrEk";
  bool Hlavicka = true;
  std::optional<std::string> SoapAction;  // default: namespace + operation
  std::string Dotaz;                      // query string after the path, e.g. "?hop=1&chain=2"
  std::string Cookie;

  tSoapZadost& Do(std::string aZeme, std::string aOperace = "GetCreditChecksCompressed") {
    Zeme = std::move(aZeme);
    Operace = std::move(aOperace);
    return *this;
  }
  tSoapZadost& Ucet(std::optional<std::string> aLogin, std::optional<std::string> aHeslo) {
    Login = std::move(aLogin);
    Heslo = std::move(aHeslo);
    return *this;
  }
  tSoapZadost& BezHlavicky() {
    Hlavicka = false;
    return *this;
  }
  tSoapZadost& Akce(std::string aSoapAction) {
    SoapAction = std::move(aSoapAction);
    return *this;
  }
};

std::string NamespaceZeme(std::string_view aZeme);

class tSimKlient {
 public:
  tSimKlient(int aPort, std::filesystem::path aCaSoubor);

  tOdpovedHttp Soap(const tSoapZadost& aZadost) const;
  tOdpovedHttp Get(const std::string& aCesta) const;
  tOdpovedHttp Post(const std::string& aCesta, const std::string& aTelo,
                    const std::string& aTyp) const;
  // POST /control with a form body; returns the response.
  tOdpovedHttp Ovladej(const std::string& aFormular) const;
  std::map<std::string, std::string> Statistika() const;

  // Read time-out of later requests.
  void CasovyLimit(int aSekund) { limitCteni_ = aSekund; }

 private:
  std::unique_ptr<httplib::SSLClient> Klient() const;

  int port_;
  std::filesystem::path ca_;
  int limitCteni_ = 30;
};

// The text of Envelope/Body/<op>Response/<op>Result in namespace aNs, with references
// resolved; throws std::runtime_error when the response does not have that shape.
std::string VysledekOperace(const std::string& aTelo, const std::string& aNs,
                            const std::string& aOperace);

struct tChybaSoap {
  std::string Kod;
  std::string Text;
};
// faultcode and faultstring of a SOAP fault; throws std::runtime_error when there is none.
tChybaSoap ChybaSoap(const std::string& aTelo);

// The Base64 text of CREDITCHECK/DATA in a payload document.
std::string DataDokumentu(const std::string& aDokument);

std::string DekodujBase64(std::string_view aText);

struct tRozbaleni {
  std::string Data;          // kept up to the limit given to Rozbal
  std::uint64_t Celkem = 0;  // all bytes inflated
  bool Konec = false;        // the stream ended properly (Adler-32 checked)
  bool ChybaDat = false;     // inflate reported a data error
};
// Inflates a zlib stream piecewise, so a bomb can be measured without holding it.
tRozbaleni Rozbal(std::string_view aZlib, std::uint64_t aUchovat = UINT64_MAX);

// Splits an item text at CR LF; a final line end adds no empty line.
std::vector<std::string> Radky(const std::string& aText);

}  // namespace vendrel::sim::test
