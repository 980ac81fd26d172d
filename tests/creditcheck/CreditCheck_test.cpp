/*
 * Drives the client tCreditCheck against local HTTPS test servers. A country code of CZ or SK in
 * any case selects the endpoint and namespace, and each request carries a login header. Other
 * codes fail before any request is sent. A SOAP fault's faultstring reaches the caller unchanged.
 * The prepared HTTP client keeps its headers and cookies across a redirect, and a stop token ends
 * calls. Helpers build public links and detect unencrypted endpoints. The fixture points the
 * global settings at its server and resets them in TearDown, so no test sees another's settings.
 */
#include "creditcheck/CreditCheck.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <stop_token>
#include <thread>

#include "TestHttpsServer.h"
#include "common/Chyba.h"
#include "creditcheck/Nastaveni.h"

namespace vendrel {
namespace {

using test::tTestHttpsServer;
using test::ZpravaChyby;

constexpr const char* kNsCZ = "https://ws.creditcheck-cz.invalid/";
constexpr const char* kNsSK = "https://ws.creditcheck-sk.invalid/";

// One server stands in for both services: /cz and /sk answer each operation with a text that
// names the country and the operation.
class CreditCheckTest : public ::testing::Test {
 protected:
  // Per path, the handler takes the operation from the SOAPAction header after its last '/'. It
  // answers with "cz:" or "sk:" (cesta + 1 drops the leading '/') followed by the operation, so
  // each answer shows which service and operation were reached.
  void SetUp() override {
    for (const auto& [cesta, ns] : {std::pair{"/cz", kNsCZ}, std::pair{"/sk", kNsSK}}) {
      server_.Server().Post(cesta, [cesta, ns](const httplib::Request& q, httplib::Response& r) {
        const std::string akce = q.get_header_value("SOAPAction");
        const std::string operace = akce.substr(akce.rfind('/') + 1);
        // fault_ is a static atomic because the handler runs on the server's thread and captures
        // only the path and namespace.
        if (fault_) {
          r.status = 500;
          r.set_content(
              "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
              "<s:Fault><faultcode>s:Client</faultcode><faultstring>Přístup odepřen"
              "</faultstring></s:Fault></s:Body></s:Envelope>",
              "text/xml");
          return;
        }
        r.set_content(test::SoapOdpoved(ns, operace, std::string(cesta + 1) + ":" + operace),
                      "text/xml; charset=utf-8");
      });
    }
    server_.Start();
    tCreditCheckNastaveni n;
    n.UrlCZ = server_.Url("/cz");
    n.UrlSK = server_.Url("/sk");
    n.CaFile = test::DuveryhodnyCertifikat().PemSoubor;
    // The CA file trusts the test certificate, so HTTPS to the local server verifies.
    NastavCreditCheckNastaveni(n);
  }
  void TearDown() override { NastavCreditCheckNastaveni({}); }

  static inline std::atomic<bool> fault_ = false;
  tTestHttpsServer server_;
};

// Aktivni chooses which of the two operations the case calls; the client is reused for every case.
TEST_F(CreditCheckTest, CountryCodeInAnyCaseSelectsTheServiceAndEveryCallAuthenticates) {
  const struct {
    const char* Zeme;
    bool Aktivni;
    const char* Vysledek;
  } pripady[] = {
      {"CZ", true, "cz:GetCreditChecksCompressed"},
      {"cz", true, "cz:GetCreditChecksCompressed"},
      {"Cz", false, "cz:GetZanikleSubjektyCompressed"},
      {"sk", true, "sk:GetCreditChecksCompressed"},
      {"sK", false, "sk:GetZanikleSubjektyCompressed"},
      {"SK", false, "sk:GetZanikleSubjektyCompressed"},
  };
  tCreditCheck klient;
  for (const auto& p : pripady) {
    EXPECT_EQ(p.Aktivni ? klient.GetCreditChecksCompressed(p.Zeme)
                        : klient.GetZanikleSubjektyCompressed(p.Zeme),
              p.Vysledek);
  }
  const auto pozadavky = server_.Pozadavky();
  // Each call makes exactly one request.
  ASSERT_EQ(pozadavky.size(), std::size(pripady));
  for (const auto& q : pozadavky) {
    // A request's SOAPAction and header element must use the namespace of the path it went to, and
    // the header carries the login and password.
    const std::string ns = q.Cesta == "/cz" ? kNsCZ : kNsSK;
    EXPECT_TRUE(q.Hlavicka("SOAPAction").starts_with(ns));
    EXPECT_NE(q.Telo.find("<NS1:CreditCheckHeader xmlns:NS1=\"" + ns + "\"><Login xmlns=\"" + ns +
                          "\">icafhkwootw</Login><Password xmlns=\"" + ns +
                          "\">m4QpzrEk</Password></NS1:CreditCheckHeader>"),
              std::string::npos)
        << q.Telo;
  }
}

// The code is upper-cased but not trimmed, and only ASCII letters change, so "čz" becomes "čZ";
// the checks then require that no request reached the server.
TEST_F(CreditCheckTest, OtherCountriesFailBeforeAnyRequest) {
  const struct {
    const char* Zeme;
    const char* Zprava;
  } pripady[] = {
      {" CZ", "CreditCheck: nelze stáhnout data pro zemi  CZ."},
      {"", "CreditCheck: nelze stáhnout data pro zemi ."},
      {"at", "CreditCheck: nelze stáhnout data pro zemi AT."},
      {"cz ", "CreditCheck: nelze stáhnout data pro zemi CZ ."},
      {"čz", "CreditCheck: nelze stáhnout data pro zemi čZ."},
  };
  tCreditCheck klient;
  for (const auto& p : pripady) {
    EXPECT_EQ(ZpravaChyby([&] { klient.GetCreditChecksCompressed(p.Zeme); }), p.Zprava);
    EXPECT_EQ(ZpravaChyby([&] { klient.GetZanikleSubjektyCompressed(p.Zeme); }), p.Zprava);
  }
  EXPECT_TRUE(server_.Pozadavky().empty());
}

TEST_F(CreditCheckTest, SoapFaultReachesTheCallerUnchanged) {
  fault_ = true;
  const std::string chyba = ZpravaChyby([] { tCreditCheck().GetCreditChecksCompressed("SK"); });
  // fault_ is reset right after the call, before any check, so the following tests get normal
  // answers.
  fault_ = false;
  EXPECT_EQ(chyba, "Přístup odepřen");
}

// A 307 redirect keeps the POST and its body. The request to /b must carry the Content-Type,
// Accept and Accept-Charset set by PripravHttpClient, and the cookie set by /a.
TEST_F(CreditCheckTest, PreparedHttpClientCarriesItsHeadersAndCookiesThroughRedirects) {
  tTestHttpsServer s;
  s.Server().Post("/a", [](const httplib::Request&, httplib::Response& r) {
    r.set_header("Set-Cookie", "k=1; Path=/");
    r.set_redirect("/b", 307);
  });
  s.Server().Post("/b", [](const httplib::Request&, httplib::Response& r) {
    r.set_content("<ok/>", "application/xml");
  });
  s.Start();

  tHttpKlient klient = tCreditCheck().PripravHttpClient();
  const std::string url = s.Url("/a");
  std::string odpoved;
  klient.Nastav(CURLOPT_URL, url.c_str());
  klient.Nastav(CURLOPT_POSTFIELDS, "<x/>");
  klient.Nastav(CURLOPT_WRITEDATA, static_cast<void*>(&odpoved));
  // The + turns the captureless lambda into a plain function pointer, as libcurl needs a C
  // callback.
  klient.Nastav(
      CURLOPT_WRITEFUNCTION, +[](char* aData, size_t aVel, size_t aPocet, void* aCil) -> size_t {
        static_cast<std::string*>(aCil)->append(aData, aVel * aPocet);
        return aVel * aPocet;
      });
  ASSERT_EQ(curl_easy_perform(klient.Handle()), CURLE_OK);
  EXPECT_EQ(odpoved, "<ok/>");
  const auto p = s.Pozadavky();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[1].Cesta, "/b");
  EXPECT_EQ(p[1].Hlavicka("Content-Type"), "text/xml; charset=utf-8");
  EXPECT_EQ(p[1].Hlavicka("Accept"), "application/xml");
  EXPECT_EQ(p[1].Hlavicka("Accept-Charset"), "utf-8");
  EXPECT_EQ(p[1].Hlavicka("Cookie"), "k=1");
  EXPECT_EQ(p[1].Telo, "<x/>");
}

// The ICO is trimmed and left-padded with zeros to eight characters. Longer ICOs stay as they are,
// an inner blank counts ("1 2" gives 000001 2), and blanks alone give eight zeros. An empty hash
// selects the free page. Otherwise the full page gets &code= with the blank as '+', letters,
// digits and !$'()*-._@ kept, and every other UTF-8 byte as uppercase %XX. An unknown or padded
// country gives an empty string.
TEST(CreditCheckOdkaz, DejOdkazProIco) {
  const std::string free = "CCLfree.aspx?cid=5d90c1a7-2f6b-4e38-a1c4-7b2e0f9d6c13&ic=";
  const std::string full = "CCLfull.aspx?cid=5d90c1a7-2f6b-4e38-a1c4-7b2e0f9d6c13&ic=";
  const std::string cz = "https://www.creditcheck-cz.invalid/";
  const std::string sk = "https://www.creditcheck-sk.invalid/";
  const struct {
    const char* Zeme;
    const char* Ico;
    const char* Hash;
    std::string Odkaz;
  } pripady[] = {
      {"sk", " 1234", "", sk + free + "00001234"},
      {"CZ", "\t12345678\r\n", "", cz + free + "12345678"},
      {"cz", "123456789", "", cz + free + "123456789"},
      {"Cz", "  ", "", cz + free + "00000000"},
      {"CZ", "1 2", "", cz + free + "000001 2"},
      {"CZ", "12", "a b/c", cz + full + "00000012&code=a+b%2Fc"},
      {"SK", "12", "~é", sk + full + "00000012&code=%7E%C3%A9"},
      {"CZ", "1", "Az09!$'()*-._@", cz + full + "00000001&code=Az09!$'()*-._@"},
      {"CZ", "1", "&=?#%+\"\x7F", cz + full + "00000001&code=%26%3D%3F%23%25%2B%22%7F"},
      {"CZ", "1", "😀", cz + full + "00000001&code=%F0%9F%98%80"},
      {"AT", "1234", "", ""},
      {" cz", "1234", "", ""},
  };
  for (const auto& p : pripady) {
    EXPECT_EQ(tCreditCheck::DejOdkazProIco(p.Zeme, p.Ico, p.Hash), p.Odkaz) << p.Zeme << p.Ico;
  }
}

// The stop token of the client reaches the transport: a stop requested before the call sends
// nothing, one requested while the server holds the answer back ends the call at once instead
// of after the receive limit.
TEST_F(CreditCheckTest, StopRequestEndsADownloadBeforeAndDuringTheCall) {
  // This second server holds every answer back, and only SK is pointed at it, with a 30 s receive
  // limit.
  tTestHttpsServer stoji;
  stoji.Server().Post("/sk", [&](const httplib::Request&, httplib::Response& r) {
    stoji.Cekej();
    r.status = 500;
  });
  stoji.Start();
  tCreditCheckNastaveni n = CreditCheckNastaveni();
  n.UrlSK = stoji.Url("/sk");
  n.TimeoutMs = 30000;
  NastavCreditCheckNastaveni(n);

  std::stop_source predem;
  predem.request_stop();
  // CZ still points at the fixture server, whose empty request list shows that nothing was sent.
  EXPECT_THROW(tCreditCheck(predem.get_token()).GetCreditChecksCompressed("CZ"), tPreruseni);
  EXPECT_TRUE(server_.Pozadavky().empty());

  std::stop_source behem;
  auto volani = std::async(std::launch::async, [&] {
    return ZpravaChyby([&] { tCreditCheck(behem.get_token()).GetZanikleSubjektyCompressed("SK"); });
  });
  // The wait lets the request reach the server before the stop is requested.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  behem.request_stop();
  // 10 s is far below the 30 s limit, so a ready result means the stop ended the call.
  ASSERT_EQ(volani.wait_for(std::chrono::seconds(10)), std::future_status::ready)
      << "the stop did not end the download";
  EXPECT_EQ(volani.get(), kZpravaPrerusenoOperace);

  // A client made without a token is never stopped.
  EXPECT_EQ(tCreditCheck().GetCreditChecksCompressed("cz"), "cz:GetCreditChecksCompressed");
}

// An endpoint that is not https sends the login and password in plain text: /CHECK and the
// journal warn about it.
TEST(NesifrovanaAdresaTest, TellsPlainHttpEndpoints) {
  // The scheme is matched in any case after leading blanks; an empty address means the built-in
  // endpoint, and an address with no scheme counts as plain.
  const struct {
    const char* Url;
    bool Nesifrovana;
  } pripady[] = {
      {"", false},  // the built-in https endpoint
      {"https://ws.example.cz/CreditCheckAktualizace.asmx", false},
      {"  HTTPS://ws.example.cz/", false},
      {"http://ws.example.cz/CreditCheckAktualizace.asmx", true},
      {" Http://127.0.0.1:8080/", true},
      {"ws.example.cz/CreditCheckAktualizace.asmx", true},  // libcurl guesses http
  };
  for (const auto& p : pripady) EXPECT_EQ(JeNesifrovanaAdresa(p.Url), p.Nesifrovana) << p.Url;
}

}  // namespace
}  // namespace vendrel
