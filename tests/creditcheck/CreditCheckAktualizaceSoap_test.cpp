// The proxy against a real HTTPS server on loopback: request bytes and headers, the HTTP rules,
// redirects, cookies, certificates and transport failures.
#include "creditcheck/CreditCheckAktualizaceSoap.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <fstream>
#include <functional>
#include <future>
#include <stop_token>
#include <thread>

#include "TestHttpsServer.h"
#include "common/Chyba.h"
#include "creditcheck/CreditCheckAktualizaceCZ.h"
#include "creditcheck/CreditCheckAktualizaceSK.h"
#include "creditcheck/Nastaveni.h"
#include "creditcheck/SoapPozadavek.h"
#include "creditcheck/SoapTransport.h"

namespace vendrel {
namespace {

namespace cz = CreditCheckAktualizaceCZ;
namespace sk = CreditCheckAktualizaceSK;
using test::tTestHttpsServer;
using test::ZpravaChyby;

// The CZ namespace appears in the SOAPAction header and in the canned responses. The SK one is
// used only by the generic-call test.
constexpr const char* kNsCZ = "https://ws.creditcheck-cz.invalid/";
constexpr const char* kNsSK = "https://ws.creditcheck-sk.invalid/";

// Builds a SOAP response for GetCreditChecksCompressed that wraps aObsah. Tests that expect "DATA"
// rely on the call returning exactly that content.
std::string Odpoved(const std::string& aObsah = "DATA") {
  return test::SoapOdpoved(kNsCZ, "GetCreditChecksCompressed", aObsah);
}

// The default route handler answers any POST with the canned response under a Content-Type the
// proxy accepts.
void OdpovezSoap(const httplib::Request&, httplib::Response& aRes) {
  aRes.set_content(Odpoved(), "text/xml; charset=utf-8");
}

// A listening socket that never accepts: the kernel completes TCP, the TLS handshake stalls.
class tTichySoket {
 public:
  // Binding to port 0 on loopback lets the kernel pick a free port, and getsockname reads it back.
  // Until Naslouchej is called, connections to it are refused.
  tTichySoket() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), n) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
      throw std::runtime_error("socket");
    }
    port_ = ntohs(a.sin_port);
  }
  ~tTichySoket() { close(fd_); }
  // With a backlog of 8, the kernel completes TCP connects even though nothing ever calls accept.
  // A TLS client then waits for a handshake that never comes.
  void Naslouchej() {
    if (listen(fd_, 8) != 0) throw std::runtime_error("listen");
  }
  int Port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class CreditCheckAktualizaceSoapTest : public ::testing::Test {
 protected:
  // Each test starts from settings that trust the test certificate. TearDown restores the defaults
  // so a changed setting does not reach the next test.
  void SetUp() override {
    Nastav([](tCreditCheckNastaveni&) {});
  }
  void TearDown() override { NastavCreditCheckNastaveni({}); }

  // The tests trust their own certificate through CaFile, as an administrator would.
  void Nastav(const std::function<void(tCreditCheckNastaveni&)>& aZmena) {
    // Each call starts from default settings, so a change passed here replaces any earlier one
    // rather than adding to it. CaFile is set before aZmena runs, so a test can still override it.
    tCreditCheckNastaveni n;
    n.CaFile = test::DuveryhodnyCertifikat().PemSoubor;
    aZmena(n);
    NastavCreditCheckNastaveni(n);
  }

  // Builds a new proxy for each call against the test server's URL for aCesta and returns the
  // operation's result.
  std::string Volej(const std::string& aCesta) {
    return cz::CreateCreditCheckProxy(server_.Url(aCesta))->GetCreditChecksCompressed();
  }

  tTestHttpsServer server_;
};

// Two calls go through one proxy. The header from SendHeader must appear only in the first body,
// and four headers are checked while Accept-Encoding, Authorization, Cookie and Expect stay
// absent.
TEST_F(CreditCheckAktualizaceSoapTest, SendsTheDocumentAndTheFourHeadersAndEmptiesHeaderList) {
  server_.Server().Post("/CreditCheckAktualizace.asmx", OdpovezSoap);
  server_.Start();
  const auto proxy = cz::CreateCreditCheckProxy(server_.Url("/CreditCheckAktualizace.asmx"));
  cz::CreditCheckHeader h;
  h.SetLogin("icafhkwootw");
  h.SetPassword("m4QpzrEk");
  proxy->SendHeader(h);
  EXPECT_EQ(proxy->GetCreditChecksCompressed(), "DATA");
  EXPECT_EQ(proxy->GetCreditChecksCompressed(), "DATA");

  // The server records requests in arrival order, so index 0 is the first call.
  const auto pozadavky = server_.Pozadavky();
  ASSERT_EQ(pozadavky.size(), 2u);
  const auto& p = pozadavky[0];
  EXPECT_EQ(p.Metoda, "POST");
  EXPECT_EQ(p.Hlavicka("Content-Type"), "text/xml; charset=utf-8");
  EXPECT_EQ(p.Hlavicka("SOAPAction"),
            "https://ws.creditcheck-cz.invalid/GetCreditChecksCompressed");
  EXPECT_EQ(p.Hlavicka("Accept"), "*/*");
  EXPECT_EQ(p.Hlavicka("User-Agent"), kSoapUserAgent);
  EXPECT_TRUE(p.Hlavicka("User-Agent").ends_with(" SOAP 1.4"));
  for (const char* nic : {"Accept-Encoding", "Authorization", "Cookie", "Expect"}) {
    EXPECT_FALSE(p.MaHlavicku(nic)) << nic;
  }
  // The expected bodies come from the same request builder, with the header for the first call and
  // none for the second, so the comparison is byte for byte.
  const tSoapOperace& op = *cz::Sluzba().NajdiOperaci("GetCreditChecksCompressed");
  const tSoapHeader* headery[] = {&h};
  EXPECT_EQ(p.Telo, SestavSoapPozadavek(cz::Sluzba(), op, headery, {}));
  // The header went with the first call only.
  EXPECT_EQ(pozadavky[1].Telo, SestavSoapPozadavek(cz::Sluzba(), op, {}, {}));
  EXPECT_EQ(pozadavky[1].Hlavicka("User-Agent"), p.Hlavicka("User-Agent"));
}

// The first request gets 404 and the call fails. The second call must still go out without the
// header, so the list is emptied whether or not a call succeeds.
TEST_F(CreditCheckAktualizaceSoapTest, HeaderListIsEmptiedAfterAFailedCallToo) {
  int pocet = 0;
  server_.Server().Post("/ep", [&](const httplib::Request& q, httplib::Response& r) {
    if (++pocet == 1) {
      r.status = 404;
      return;
    }
    OdpovezSoap(q, r);
  });
  server_.Start();
  const auto proxy = cz::CreateCreditCheckProxy(server_.Url("/ep"));
  cz::CreditCheckHeader h;
  h.SetLogin("l");
  proxy->SendHeader(h);
  EXPECT_NE(ZpravaChyby([&] { proxy->GetCreditChecksCompressed(); }), "(no error)");
  EXPECT_EQ(proxy->GetCreditChecksCompressed(), "DATA");
  const auto pozadavky = server_.Pozadavky();
  ASSERT_EQ(pozadavky.size(), 2u);
  // The SOAP-ENV:Header element shows whether the header went along.
  EXPECT_NE(pozadavky[0].Telo.find("<SOAP-ENV:Header>"), std::string::npos);
  EXPECT_EQ(pozadavky[1].Telo.find("<SOAP-ENV:Header>"), std::string::npos);
}

TEST_F(CreditCheckAktualizaceSoapTest, StatusLengthAndContentTypeRules) {
  const std::string fault =
      "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
      "<faultcode>s:Client</faultcode><faultstring>Neplatné přihlášení</faultstring></s:Fault>"
      "</s:Body></s:Envelope>";
  // In these cases 404, 302 and 503 fail on the status even when the body is valid SOAP, while 500
  // is parsed for a fault. A Content-Type without parameters other than text/xml or
  // application/soap+xml is refused. The types with a charset parameter here are not refused:
  // text/plain passes with 202, and text/html fails in the XML parser. An empty 200 body fails on
  // its length.
  const struct {
    int Status;
    const char* Typ;
    std::string Telo;
    std::string Zprava;  // "%u" stands for the endpoint address
  } pripady[] = {
      {404, "text/html", "<html/>", "Not Found (404) - '%u'"},
      {302, "text/html", "", "Found (302) - '%u'"},
      {503, "text/xml", Odpoved(), "Service Unavailable (503) - '%u'"},
      {500, "text/html", "<html><body>Chyba</body></html>",
       "Received content of invalid Content-Type setting: text/html - SOAP expects \"text/xml\""},
      {200, "TEXT/PLAIN", Odpoved(),
       "Received content of invalid Content-Type setting: TEXT/PLAIN - SOAP expects "
       "\"text/xml\""},
      {500, "text/html; charset=utf-8", "<html><body>Chyba</body></html>",
       "DocumentElement http://schemas.xmlsoap.org/soap/envelope/:Envelope expected, :html "
       "found"},
      {200, "text/xml", "", "Invalid HTTP Response: Length is 0"},
      {500, "text/xml; charset=utf-8", fault, "Neplatné přihlášení"},
      {200, "application/soap+xml", Odpoved(), "(no error)"},
      {202, "text/plain; charset=utf-8", Odpoved(), "(no error)"},
  };
  for (std::size_t i = 0; i < std::size(pripady); ++i) {
    const auto& p = pripady[i];
    // Each case is answered on its own path /p<i> with its status, body and Content-Type. All
    // routes are registered before Start.
    server_.Server().Post("/p" + std::to_string(i),
                          [&p](const httplib::Request&, httplib::Response& r) {
                            r.status = p.Status;
                            r.body = p.Telo;
                            r.set_header("Content-Type", p.Typ);
                          });
  }
  server_.Start();
  for (std::size_t i = 0; i < std::size(pripady); ++i) {
    const std::string cesta = "/p" + std::to_string(i);
    std::string ocekavano = pripady[i].Zprava;
    // %u becomes the full endpoint URL, which the status messages quote at their end.
    if (const auto u = ocekavano.find("%u"); u != std::string::npos) {
      ocekavano.replace(u, 2, server_.Url(cesta));
    }
    EXPECT_EQ(ZpravaChyby([&] { Volej(cesta); }), ocekavano) << "case " << i;
  }
}

// 301, 302 and 303 are also followed with POST and the same body, not turned into GET. SOAPAction
// is repeated as well.
TEST_F(CreditCheckAktualizaceSoapTest, RedirectsRepeatThePostWithItsBody) {
  for (const int status : {301, 302, 303, 307}) {
    server_.Server().Post("/r" + std::to_string(status),
                          [status](const httplib::Request&, httplib::Response& r) {
                            r.set_redirect("/cil", status);
                          });
  }
  server_.Server().Post("/cil", OdpovezSoap);
  server_.Start();

  for (const int status : {301, 302, 303, 307}) {
    EXPECT_EQ(Volej("/r" + std::to_string(status)), "DATA") << status;
    const auto pozadavky = server_.Pozadavky();
    ASSERT_GE(pozadavky.size(), 2u);
    // Each call adds the redirecting request and the target's request, so the redirecting one is
    // next to last.
    const auto& prvni = pozadavky[pozadavky.size() - 2];
    const auto& cil = pozadavky.back();
    EXPECT_EQ(cil.Cesta, "/cil");
    EXPECT_EQ(cil.Metoda, "POST") << status;
    EXPECT_EQ(cil.Telo, prvni.Telo) << status;
    EXPECT_EQ(cil.Hlavicka("SOAPAction"), prvni.Hlavicka("SOAPAction"));
  }
}

TEST_F(CreditCheckAktualizaceSoapTest, SixthRedirectFails) {
  // Path /retez/n redirects to n+1 until n is 6, which answers. Starting at 1 takes five redirects
  // and succeeds; starting at 0 takes six and fails.
  server_.Server().Post(R"(/retez/(\d+))", [](const httplib::Request& q, httplib::Response& r) {
    const int n = std::stoi(q.matches[1]);
    if (n == 6) return OdpovezSoap(q, r);
    r.set_redirect("/retez/" + std::to_string(n + 1), 302);
  });
  server_.Start();
  EXPECT_EQ(Volej("/retez/1"), "DATA");  // five redirects
  EXPECT_EQ(ZpravaChyby([&] { Volej("/retez/0"); }), "Maximum number of redirections (5) exceeded");
}

// The cookie set on the redirect reaches the target within the same call. The second call on the
// same proxy starts without it: requests 0 and 2 open each call, and 1 and 3 follow the redirect.
TEST_F(CreditCheckAktualizaceSoapTest, CookiesLiveForOneCall) {
  server_.Server().Post("/susenka", [](const httplib::Request&, httplib::Response& r) {
    r.set_header("Set-Cookie", "relace=abc; Path=/");
    r.set_redirect("/cil", 302);
  });
  server_.Server().Post("/cil", OdpovezSoap);
  server_.Start();
  const auto proxy = cz::CreateCreditCheckProxy(server_.Url("/susenka"));
  proxy->GetCreditChecksCompressed();
  proxy->GetCreditChecksCompressed();
  const auto p = server_.Pozadavky();
  ASSERT_EQ(p.size(), 4u);
  for (const std::size_t volani : {0u, 2u}) {
    EXPECT_FALSE(p[volani].MaHlavicku("Cookie")) << volani;
    EXPECT_EQ(p[volani + 1].Hlavicka("Cookie"), "relace=abc") << volani;
  }
}

TEST_F(CreditCheckAktualizaceSoapTest, UntrustedCertificateIsRefusedUnlessValidationIsOff) {
  // The certificate of this server is not in CaFile, so the handshake fails before any request is
  // recorded.
  tTestHttpsServer cizi(test::CiziCertifikat());
  cizi.Server().Post("/ep", OdpovezSoap);
  cizi.Start();
  const auto volej = [&] {
    return cz::CreateCreditCheckProxy(cizi.Url("/ep"))->GetCreditChecksCompressed();
  };
  const std::string chyba = ZpravaChyby(volej);
  EXPECT_TRUE(chyba.starts_with("Error connecting to server: ")) << chyba;
  EXPECT_NE(chyba.find("certificate"), std::string::npos) << chyba;
  EXPECT_TRUE(cizi.Pozadavky().empty());

  // With validation off, the untrusted certificate is accepted and the call succeeds.
  Nastav([](tCreditCheckNastaveni& n) { n.VerifyCertificate = false; });
  EXPECT_EQ(volej(), "DATA");

  // Nastav starts from defaults, so validation is on again and only the CA path changes. An
  // unreadable file is reported with its path.
  Nastav([](tCreditCheckNastaveni& n) { n.CaFile = "/neexistuje/ca.pem"; });
  EXPECT_EQ(ZpravaChyby(volej),
            "Error connecting to server: cannot read trusted certificates from "
            "'/neexistuje/ca.pem'");
}

TEST_F(CreditCheckAktualizaceSoapTest, TransportFailuresNameTheirPhase) {
  // A 1000 ms limit keeps the stalled cases short. The message prefix names the phase that failed:
  // connecting, receiving or sending.
  Nastav([](tCreditCheckNastaveni& n) { n.TimeoutMs = 1000; });
  server_.Server().Post("/stoji", [&](const httplib::Request& q, httplib::Response& r) {
    // The handler waits in server_.Cekej() before answering, so nothing arrives within the limit.
    server_.Cekej();
    OdpovezSoap(q, r);
  });
  server_.Server().Post("/utrzeno", [](const httplib::Request&, httplib::Response& r) {
    // The provider announces 1000 bytes, writes six and returns false, so the body ends short.
    r.set_content_provider(1000, "text/xml", [](size_t, size_t, httplib::DataSink& aSink) {
      aSink.write("<s:Env", 6);
      return false;
    });
  });
  server_.Server().Post(
      "/necte", [&](const httplib::Request&, httplib::Response& r, const httplib::ContentReader&) {
        server_.Cekej();
        r.status = 500;
      });
  server_.Start();

  // This socket is bound but never listens, so the connect is refused. The listening one below
  // accepts TCP but never speaks TLS.
  tTichySoket zavreny;  // bound, not listening: connection refused
  tTichySoket tichy;
  tichy.Naslouchej();
  const auto url = [](int aPort) { return "https://127.0.0.1:" + std::to_string(aPort) + "/ep"; };
  const auto volejUrl = [](const std::string& aUrl) {
    return [aUrl] { cz::CreateCreditCheckProxy(aUrl)->GetCreditChecksCompressed(); };
  };
  const struct {
    std::function<void()> Volani;
    const char* Zacatek;
  } pripady[] = {
      {volejUrl(url(zavreny.Port())), "Error connecting to server: Failed to connect"},
      {volejUrl(url(tichy.Port())), "Error connecting to server: "},
      {volejUrl("ftp://127.0.0.1/"), "Error connecting to server: "},
      {volejUrl(server_.Url("/stoji")), "Error receiving data: (28) "},
      {volejUrl(server_.Url("/utrzeno")), "Error receiving data: (18) "},
      {[&] {
         // A request far larger than the socket buffers stalls while it is being sent.
         const std::vector<tSoapHodnota> p{std::string(48u << 20, '1')};
         // The 48 MiB argument goes through the generic call, so the request body is far larger
         // than the socket buffers.
         cz::CreateCreditCheckProxy(server_.Url("/necte"))->Volej("GetCreditChecksIcs", p);
       },
       "Error sending data: (28) "},
  };
  // Only each message's start is checked; the rest comes from the transport layer.
  for (const auto& p : pripady) {
    const std::string chyba = ZpravaChyby(p.Volani);
    EXPECT_TRUE(chyba.starts_with(p.Zacatek)) << chyba;
  }
}

// Volej takes an operation name and its arguments in order. An operation outside the service's
// port type fails before anything is sent, so only one request is recorded.
TEST_F(CreditCheckAktualizaceSoapTest, GenericCallDrivesAnyOperationOfTheService) {
  server_.Server().Post("/sk", [](const httplib::Request&, httplib::Response& r) {
    r.set_content(test::SoapOdpoved(kNsSK, "IsIcoExistent", "true"), "text/xml");
  });
  server_.Start();
  const auto proxy = sk::CreateCreditCheckProxy(server_.Url("/sk"));
  const std::vector<tSoapHodnota> ic{std::string("00012345")};
  // The response text "true" comes back as a bool for this operation.
  EXPECT_EQ(std::get<bool>(proxy->Volej("IsIcoExistent", ic)), true);
  EXPECT_EQ(ZpravaChyby([&] { proxy->Volej("GetFZScore"); }),
            "Operation GetFZScore is not part of port type CreditCheckAktualizaceSoap of "
            "https://ws.creditcheck-sk.invalid/");

  const auto p = server_.Pozadavky();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].Hlavicka("SOAPAction"), "https://ws.creditcheck-sk.invalid/IsIcoExistent");
  EXPECT_NE(p[0].Telo.find("<IsIcoExistent xmlns=\"https://ws.creditcheck-sk.invalid/\">"
                           "<ic>00012345</ic></IsIcoExistent>"),
            std::string::npos);
}

TEST_F(CreditCheckAktualizaceSoapTest, LargePayloadArrivesWhole) {
  std::string payload(30u << 20, 'x');
  // A letter every 64 bytes means a lost, repeated or shifted block changes the compared result.
  for (std::size_t i = 0; i < payload.size(); i += 64) payload[i] = static_cast<char>('A' + i % 26);
  server_.Server().Post("/velka", [&](const httplib::Request&, httplib::Response& r) {
    r.set_content(Odpoved(payload), "text/xml; charset=utf-8");
  });
  server_.Start();
  EXPECT_EQ(Volej("/velka"), payload);
}

// A stop ends the call in every phase, also where nothing moves, long before the stall limit.
TEST_F(CreditCheckAktualizaceSoapTest, StopEndsTheCallInEveryPhase) {
  // The 30 s stall limit is far beyond the 10 s wait below, so only the stop can end these calls
  // in time.
  Nastav([](tCreditCheckNastaveni& n) { n.TimeoutMs = 30000; });
  server_.Server().Post("/stoji", [&](const httplib::Request&, httplib::Response& r) {
    server_.Cekej();
    r.status = 500;
  });
  server_.Server().Post("/kape", [](const httplib::Request&, httplib::Response& r) {
    // One byte every 200 ms keeps data moving, so no stall limit fires while the body trickles.
    r.set_chunked_content_provider("text/xml", [](size_t aOffset, httplib::DataSink& aSink) {
      if (!aSink.write("<", 1)) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      return aOffset < 3000;
    });
  });
  server_.Start();
  tTichySoket tichy;  // the TLS handshake never completes
  tichy.Naslouchej();

  const struct {
    const char* Faze;
    std::string Url;
  } pripady[] = {
      {"TLS handshake", "https://127.0.0.1:" + std::to_string(tichy.Port()) + "/ep"},
      {"waiting for the answer", server_.Url("/stoji")},
      {"receiving a slow body", server_.Url("/kape")},
  };
  // For each phase the call runs on another thread with the stop token. The stop is requested
  // after 700 ms, and the call must return the interruption message within 10 s.
  for (const auto& p : pripady) {
    std::stop_source stop;
    auto volani = std::async(std::launch::async, [&] {
      const auto proxy = cz::CreateCreditCheckProxy(p.Url);
      proxy->NastavStop(stop.get_token());
      return ZpravaChyby([&] { proxy->GetCreditChecksCompressed(); });
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    stop.request_stop();
    ASSERT_EQ(volani.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << p.Faze << ": the stop did not end the call";
    EXPECT_EQ(volani.get(), kZpravaPrerusenoOperace) << p.Faze;
  }
  const std::size_t pozadavku = server_.Pozadavky().size();

  // Requested before: nothing is sent.
  std::stop_source predem;
  // A stop requested before the call makes it throw tPreruseni without sending, so the request
  // count stays as before.
  predem.request_stop();
  const auto proxy = cz::CreateCreditCheckProxy(server_.Url("/stoji"));
  proxy->NastavStop(predem.get_token());
  EXPECT_THROW(proxy->GetCreditChecksCompressed(), tPreruseni);
  EXPECT_EQ(server_.Pozadavky().size(), pozadavku);
}

// A server that keeps the connection alive with a byte a second passes every stall limit; the
// total limit ends the call.
TEST_F(CreditCheckAktualizaceSoapTest, DownloadTimeLimitEndsATrickle) {
  // The total limit is 3 s. One byte a second keeps every stall short, and the 120 bytes would
  // take about two minutes.
  Nastav([](tCreditCheckNastaveni& n) { n.DownloadTimeLimitS = 3; });
  server_.Server().Post("/kape", [](const httplib::Request&, httplib::Response& r) {
    r.set_chunked_content_provider("text/xml", [](size_t aOffset, httplib::DataSink& aSink) {
      if (!aSink.write("<", 1)) return false;
      std::this_thread::sleep_for(std::chrono::seconds(1));
      return aOffset < 120;
    });
  });
  server_.Start();
  // The call runs asynchronously so a hang fails the assertion after 30 s instead of blocking the
  // test.
  auto volani =
      std::async(std::launch::async, [&] { return ZpravaChyby([&] { Volej("/kape"); }); });
  ASSERT_EQ(volani.wait_for(std::chrono::seconds(30)), std::future_status::ready)
      << "the trickle was not ended";
  EXPECT_EQ(volani.get(),
            "CreditCheck: stahování nebylo dokončeno v časovém limitu 3 s (DownloadTimeLimit v "
            "Config.ini).");
}

// The request carries the login and password: a redirect may take it only to https on the same
// host and port. Every other target fails the call before anything is sent there.
TEST_F(CreditCheckAktualizaceSoapTest, RedirectsOnlyToHttpsOnTheSameHost) {
  // A plain HTTP server and a second HTTPS server on another port count their requests, to show a
  // refused redirect never reaches them.
  httplib::Server http;  // plain http on loopback
  std::atomic<int> httpPozadavku{0};
  http.Post("/ep", [&](const httplib::Request&, httplib::Response& r) {
    ++httpPozadavku;
    OdpovezSoap({}, r);
  });
  const int httpPort = http.bind_to_any_port("127.0.0.1");
  std::thread httpVlakno([&] { http.listen_after_bind(); });
  tTestHttpsServer jiny;  // https, same address, another port
  jiny.Server().Post("/ep", OdpovezSoap);
  jiny.Start();
  struct tPripad {
    std::string Cil;
    std::string Zprava;
  };
  // Route /r<i> redirects to case i's target. The targets need the port, so pripady is filled
  // after Start but before the first request.
  std::vector<tPripad> pripady;  // filled once the port is known, before the first request
  server_.Server().Post(R"(/r(\d+))", [&](const httplib::Request& q, httplib::Response& r) {
    r.set_redirect(pripady.at(std::stoul(q.matches[1])).Cil, 302);
  });
  server_.Server().Post("/cil", OdpovezSoap);
  server_.Start();
  const std::string port = std::to_string(server_.Port());
  const std::string odmitnuto = " refused: only https on the same host is followed";
  // The refused targets are plain http, the same machine named localhost, another port, and ftp,
  // whose message shows the default port 21. Only an absolute https URL to the same host and port,
  // or a relative path, is followed.
  pripady = {
      {"http://127.0.0.1:" + std::to_string(httpPort) + "/ep",
       "Redirect (302) to http://127.0.0.1:" + std::to_string(httpPort) + odmitnuto},
      {"https://localhost:" + port + "/cil",
       "Redirect (302) to https://localhost:" + port + odmitnuto},
      {jiny.Url("/ep"),
       "Redirect (302) to https://127.0.0.1:" + std::to_string(jiny.Port()) + odmitnuto},
      {"ftp://127.0.0.1/ep", "Redirect (302) to ftp://127.0.0.1:21" + odmitnuto},
      {"https://127.0.0.1:" + port + "/cil", "(no error)"},
      {"/cil", "(no error)"},
  };
  for (std::size_t i = 0; i < pripady.size(); ++i) {
    EXPECT_EQ(ZpravaChyby([&] { Volej("/r" + std::to_string(i)); }), pripady[i].Zprava)
        << pripady[i].Cil;
  }
  EXPECT_EQ(httpPozadavku, 0);
  EXPECT_TRUE(jiny.Pozadavky().empty());
  // stop ends listen_after_bind so the thread can be joined.
  http.stop();
  httpVlakno.join();
}

// The body bound stays below the largest document the XML reader takes (INT_MAX bytes), so a
// body beyond it fails with the bound's message.
TEST(MaxDelkaOdpovediTest, StaysBelowWhatTheXmlReaderTakes) {
  tCreditCheckNastaveni n;
  // The default settings and an unbounded MaxRozbalenoB are both capped at INT_MAX, while 1 MiB
  // gives a 3 MiB bound.
  EXPECT_EQ(MaxDelkaOdpovedi(n), static_cast<std::uint64_t>(INT_MAX));  // default 1 GiB list
  n.MaxRozbalenoB = UINT64_MAX;
  EXPECT_EQ(MaxDelkaOdpovedi(n), static_cast<std::uint64_t>(INT_MAX));
  n.MaxRozbalenoB = 1u << 20;
  EXPECT_EQ(MaxDelkaOdpovedi(n), 3u << 20);
}

// Returns the number after the field name and one more character in /proc/self/status, such as the
// kB value of VmHWM, or -1 if the field is absent.
std::int64_t StatusKB(const char* aPole) {
  std::ifstream f("/proc/self/status");
  std::string radek;
  while (std::getline(f, radek)) {
    if (radek.starts_with(aPole)) return std::stoll(radek.substr(std::strlen(aPole) + 1));
  }
  return -1;
}

// An endless chunked body ends at the bound, and the memory it took on the way stays about the
// bound: a buffer that doubles as it grows held twice as much while copying.
TEST_F(CreditCheckAktualizaceSoapTest, EndlessBodyEndsAtTheBoundWithinItsMemory) {
  // 32 MiB makes a 65 MiB bound. The server sends 1 MiB chunks without end, so only the bound
  // stops the call.
  Nastav([](tCreditCheckNastaveni& n) { n.MaxRozbalenoB = std::uint64_t{32} << 20; });
  const std::uint64_t mez = MaxDelkaOdpovedi(CreditCheckNastaveni());  // 65 MiB
  server_.Server().Post("/nekonecna", [](const httplib::Request&, httplib::Response& r) {
    r.set_chunked_content_provider("text/xml", [](size_t, httplib::DataSink& aSink) {
      static const std::string kBlok(1u << 20, 'x');
      return aSink.write(kBlok.data(), kBlok.size());
    });
  });
  server_.Start();
  // Resets the peak (VmHWM) to the resident size now.
  if (!(std::ofstream("/proc/self/clear_refs") << "5" << std::flush)) {
    GTEST_SKIP() << "cannot reset VmHWM";
  }
  // This is the peak resident size right after the reset above.
  const std::int64_t predKB = StatusKB("VmHWM:");
  EXPECT_EQ(ZpravaChyby([&] { Volej("/nekonecna"); }),
            "Error receiving data: the response is longer than " + std::to_string(mez) + " bytes");
  const std::int64_t spickaKB = StatusKB("VmHWM:");
  std::cout << "VmHWM before " << predKB << " kB, after " << spickaKB << " kB, growth "
            << (spickaKB - predKB) / 1024 << " MiB for a bound of " << (mez >> 20) << " MiB\n";
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's quarantine keeps freed blocks resident: the figure says nothing there.
  (void)spickaKB;
#else
  // The peak may grow by less than 1.25 times the bound, about 81 MiB for 65 MiB. That is below
  // the roughly double a growing buffer needs while copying.
  EXPECT_LT(spickaKB - predKB, static_cast<std::int64_t>(mez / 1024 * 5 / 4));
#endif
}

}  // namespace
}  // namespace vendrel
