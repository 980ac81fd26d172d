// The substitute service in-process, spoken to over HTTPS on loopback by a client that
// trusts only the generated certificate.
#include "tools/sim/Simulator.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <thread>

#include "SimKlient.h"

namespace vendrel::sim {
namespace {

using test::tOdpovedHttp;
using test::tSimKlient;
using test::tSoapZadost;

// Any kind other than Aktivni maps to the defunct operation; the name is used both for the request
// and for finding the <op>Result element.
std::string Operace(tDruh d) {
  return d == tDruh::Aktivni ? "GetCreditChecksCompressed" : "GetZanikleSubjektyCompressed";
}

// The certificate is made once per suite in a fresh temporary directory and shared by every test.
// Each test starts its own simulator through Spust, and TearDown stops it and joins its serving
// thread.
class SimulatorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array rather than a
    // string literal.
    char vzor[] = "/tmp/creditcheck-sim-test-XXXXXX";
    ASSERT_NE(mkdtemp(vzor), nullptr);
    // These static members are raw pointers because they are built only in SetUpTestSuite and must
    // outlive every test; TearDownTestSuite deletes them.
    adresar_ = new std::filesystem::path(vzor);
    cesty_ = new tCestyCertifikatu(PripravCertifikat(*adresar_));
  }
  static void TearDownTestSuite() {
    // The directory is removed while adresar_ still points to it, and only then is the pointer
    // deleted.
    std::filesystem::remove_all(*adresar_);
    delete cesty_;
    delete adresar_;
  }

  // Navaz(0) returns the port the client must use, so the client is built only after binding. Bez
  // runs on vlakno_ until Zastav is called.
  void Spust(tNastaveni aNastaveni = {}) {
    simulator_ = std::make_unique<tSimulator>(*cesty_, std::move(aNastaveni), false);
    const int port = simulator_->Navaz(0);
    vlakno_ = std::thread([this] { simulator_->Bez(); });
    klient_ = std::make_unique<tSimKlient>(port, cesty_->Certifikat);
  }

  // Zastav comes before join, or join would wait on a serving thread that never ends. A test that
  // already joined leaves vlakno_ not joinable, so the join is skipped.
  void TearDown() override {
    if (simulator_) simulator_->Zastav();
    if (vlakno_.joinable()) vlakno_.join();
  }

  // The item text carried by a 200 response, through every layer.
  static std::string Polozky(const tOdpovedHttp& aOdpoved, const std::string& aZeme,
                             const std::string& aOperace) {
    // Peels the layers in order: SOAP result text, CREDITCHECK/DATA Base64, decoded bytes, zlib
    // inflate.
    const std::string dokument =
        test::VysledekOperace(aOdpoved.Telo, test::NamespaceZeme(aZeme), aOperace);
    const auto r = test::Rozbal(test::DekodujBase64(test::DataDokumentu(dokument)));
    // A stream that ends early would still return a prefix of the list; checking Konec makes such
    // a stream fail here.
    EXPECT_TRUE(r.Konec);
    return r.Data;
  }

  void Rezim(const std::string& aFormular) {
    const tOdpovedHttp o = klient_->Ovladej(aFormular);
    // A fatal assertion in a helper returns only from the helper, so the calling test continues
    // even after this check fails.
    ASSERT_EQ(o.Status, 200) << o.Telo;
  }

  static std::filesystem::path* adresar_;
  static tCestyCertifikatu* cesty_;
  std::unique_ptr<tSimulator> simulator_;
  std::thread vlakno_;
  std::unique_ptr<tSimKlient> klient_;
};

std::filesystem::path* SimulatorTest::adresar_ = nullptr;
tCestyCertifikatu* SimulatorTest::cesty_ = nullptr;

TEST_F(SimulatorTest, ServesEachCountryAndOperationItsOwnList) {
  tNastaveni n;
  // The same seed 42 is passed to GenerujText below, so the served list can be compared byte for
  // byte with one generated locally.
  n.Seed = 42;
  Spust(n);
  for (tZeme z : {tZeme::CZ, tZeme::SK}) {
    for (tDruh d : {tDruh::Aktivni, tDruh::Zanikle}) {
      const std::string zeme(JmenoZeme(z));
      const tSoapZadost zadost = tSoapZadost().Do(zeme, Operace(d));
      const tOdpovedHttp o = klient_->Soap(zadost);
      ASSERT_EQ(o.Status, 200) << o.Chyba << o.Telo.substr(0, 500);
      EXPECT_EQ(o.Typ, "text/xml; charset=utf-8");
      EXPECT_EQ(Polozky(o, zeme, Operace(d)), GenerujText(z, d, 42, n.Seznam(z, d)))
          << zeme << " " << JmenoDruhu(d);
      // A repeated request is served the same bytes.
      EXPECT_EQ(klient_->Soap(zadost).Telo, o.Telo);
    }
  }
  // Each of the four lists is requested twice, so each per-list counter is 2. The last request was
  // SK defunct, so last.soapaction holds the SK namespace followed by that operation.
  const auto stats = klient_->Statistika();
  EXPECT_EQ(stats.at("cz.active.requests"), "2");
  EXPECT_EQ(stats.at("sk.defunct.served"), "2");
  EXPECT_EQ(stats.at("last.user-agent"), "VendrelTest SOAP 1.4");
  EXPECT_EQ(stats.at("last.soapaction"),
            "https://ws.creditcheck-sk.invalid/GetZanikleSubjektyCompressed");
}

TEST_F(SimulatorTest, RefusesWrongRequestsWithAClientFault) {
  tNastaveni n;
  // With the expected login changed, the default credentials of tSoapZadost become invalid, which
  // is the second case below.
  n.Login = "jiny";  // credentials are configurable
  Spust(n);
  struct {
    const char* Popis;
    tSoapZadost Zadost;
    const char* Text;
  } pripady[] = {
      {"wrong password", tSoapZadost().Ucet("jiny", "spatne"), "Invalid Login or Password."},
      {"default login no longer valid", tSoapZadost(), "Invalid Login or Password."},
      {"no Password", tSoapZadost().Ucet("jiny", std::nullopt),
       "Missing CreditCheckHeader with Login and Password."},
      {"no header", tSoapZadost().BezHlavicky(),
       "Missing CreditCheckHeader with Login and Password."},
      {"SOAPAction in quotes of another operation",
       tSoapZadost()
           .Ucet("jiny", "m4QpzrEk")
           .Akce("\"https://ws.creditcheck-cz.invalid/GetZanikleSubjektyCompressed\""),
       "Server did not recognize the value of HTTP Header SOAPAction: "
       "https://ws.creditcheck-cz.invalid/GetZanikleSubjektyCompressed."},
      {"SOAPAction of the other country",
       tSoapZadost()
           .Ucet("jiny", "m4QpzrEk")
           .Akce("https://ws.creditcheck-sk.invalid/GetCreditChecksCompressed"),
       "Server did not recognize the value of HTTP Header SOAPAction: "
       "https://ws.creditcheck-sk.invalid/GetCreditChecksCompressed."},
      {"operation the service does not offer",
       tSoapZadost().Do("cz", "GetCreditChecks").Ucet("jiny", "m4QpzrEk"),
       "Server did not recognize the value of HTTP Header SOAPAction: "
       "https://ws.creditcheck-cz.invalid/GetCreditChecks."},
  };
  // Every case must be a 500 with code soap:Client, so the client is blamed and not the server.
  for (const auto& p : pripady) {
    const tOdpovedHttp o = klient_->Soap(p.Zadost);
    EXPECT_EQ(o.Status, 500) << p.Popis;
    EXPECT_EQ(o.Typ, "text/xml; charset=utf-8") << p.Popis;
    const auto chyba = test::ChybaSoap(o.Telo);
    EXPECT_EQ(chyba.Kod, "soap:Client") << p.Popis;
    EXPECT_EQ(chyba.Text, p.Text) << p.Popis;
  }
  // "<a" is not well-formed XML, and the parse error is carried in the fault text.
  const tOdpovedHttp o = klient_->Post("/cz/CreditCheckAktualizace.asmx", "<a", "text/xml");
  EXPECT_EQ(o.Status, 500);
  EXPECT_TRUE(test::ChybaSoap(o.Telo).Text.starts_with("Invalid SOAP request: ")) << o.Telo;
  // A body that is not XML is refused at the HTTP level with 415, before any SOAP processing.
  EXPECT_EQ(klient_->Post("/cz/CreditCheckAktualizace.asmx", "x", "text/plain").Status, 415);
  EXPECT_EQ(klient_->Statistika().at("cz.active.faults"), "4");
}

// Each failure mode is set for SK defunct only; the check at the end of each round shows that SK
// active keeps answering 200.
TEST_F(SimulatorTest, FailsInTheModeSetForTheCountryAndOperation) {
  Spust();
  struct {
    const char* Formular;
    int Status;
    const char* Typ;
  } pripady[] = {
      {"mode=http-status&param=404", 404, "text/html; charset=utf-8"},
      {"mode=http-status", 503, "text/html; charset=utf-8"},
      {"mode=html-500", 500, "text/html"},
      {"mode=html-500&param=charset", 500, "text/html; charset=utf-8"},
      {"mode=empty-body", 200, "text/xml; charset=utf-8"},
  };
  for (const auto& p : pripady) {
    Rezim(std::string(p.Formular) + "&country=sk&operation=defunct");
    const tOdpovedHttp o = klient_->Soap(tSoapZadost().Do("sk", Operace(tDruh::Zanikle)));
    EXPECT_EQ(o.Status, p.Status) << p.Formular;
    EXPECT_EQ(o.Typ, p.Typ) << p.Formular;
    // Only empty-body answers 200, and its body must be empty; every other mode carries an HTML
    // error page.
    EXPECT_EQ(o.Telo.empty(), p.Status == 200) << p.Formular;
    if (p.Status != 200) {
      EXPECT_NE(o.Telo.find("<html>"), std::string::npos) << p.Formular;
    }
    // The other operation of the country is untouched.
    EXPECT_EQ(klient_->Soap(tSoapZadost().Do("sk")).Status, 200) << p.Formular;
  }

  // "%26" is the form-encoded "&". The raw "<", ">" and "&" check that the text survives form
  // decoding and then XML escaping within the fault.
  Rezim("mode=fault&param=Služba <nedostupná> %26 co&country=cz&operation=active");
  // A default request goes to CZ active with the default credentials, which this fixture's default
  // settings accept.
  const tOdpovedHttp chyba = klient_->Soap({});
  EXPECT_EQ(chyba.Status, 500);
  EXPECT_EQ(test::ChybaSoap(chyba.Telo).Kod, "soap:Server");
  EXPECT_EQ(test::ChybaSoap(chyba.Telo).Text, "Služba <nedostupná> & co");
  const auto stats = klient_->Statistika();
  // Each of the five modes failed exactly one SK defunct request, empty-body included, even though
  // it answered 200.
  EXPECT_EQ(stats.at("sk.defunct.failures"), "5");
  EXPECT_EQ(stats.at("cz.active.mode"), "fault:Služba <nedostupná> & co");
}

TEST_F(SimulatorTest, DamagedPayloadsFailOnlyInTheirLayer) {
  tNastaveni n;
  n.Seznam(tZeme::CZ, tDruh::Aktivni).Pocet = 2000;
  Spust(n);
  // plny is the expected text for seed 1, the seed this test leaves unset.
  const std::string plny =
      GenerujText(tZeme::CZ, tDruh::Aktivni, 1, n.Seznam(tZeme::CZ, tDruh::Aktivni));
  // Strips only the SOAP and Base64 layers, so each mode's damage is seen at the zlib layer.
  auto Zlib = [&] {
    const tOdpovedHttp o = klient_->Soap({});
    EXPECT_EQ(o.Status, 200);
    const std::string dokument =
        test::VysledekOperace(o.Telo, test::NamespaceZeme("cz"), "GetCreditChecksCompressed");
    return test::DekodujBase64(test::DataDokumentu(dokument));
  };

  Rezim("mode=corrupt");
  const auto poskozeny = test::Rozbal(Zlib());
  // A corrupt stream reports a data error before a single byte is inflated.
  EXPECT_TRUE(poskozeny.ChybaDat);
  EXPECT_EQ(poskozeny.Celkem, 0u);

  Rezim("mode=truncated");
  const auto zkraceny = test::Rozbal(Zlib());
  // A truncated stream is not an error to inflate; it simply never reaches its end, and what it
  // yields is a true prefix of the full text.
  EXPECT_FALSE(zkraceny.ChybaDat);
  EXPECT_FALSE(zkraceny.Konec);
  EXPECT_GT(zkraceny.Data.size(), 0u);
  EXPECT_LT(zkraceny.Data.size(), plny.size());
  EXPECT_TRUE(plny.starts_with(zkraceny.Data));

  Rezim("mode=bomb&param=40M");
  // Keeping 0 bytes lets the 40 MiB be counted without being held: 40u << 20 is 41,943,040 bytes,
  // and the Adler-32 check must still pass.
  const auto bomba = test::Rozbal(Zlib(), 0);
  EXPECT_TRUE(bomba.Konec);
  EXPECT_EQ(bomba.Celkem, 40u << 20);

  Rezim("mode=ok");
  EXPECT_EQ(test::Rozbal(Zlib()).Data, plny);
}

TEST_F(SimulatorTest, SlowAndCutResponsesBreakOffHalfway) {
  Spust();
  const std::string cely = klient_->Soap({}).Telo;

  Rezim("mode=slow&param=0.2");
  const tOdpovedHttp pomala = klient_->Soap({});
  EXPECT_EQ(pomala.Status, 200) << pomala.Chyba;
  // A slowed response must still deliver exactly the same body as the normal one.
  EXPECT_EQ(pomala.Telo, cely);

  Rezim("mode=cut");
  const tOdpovedHttp useknuta = klient_->Soap({});
  EXPECT_FALSE(useknuta.Prenos);
  // The slow and the cut request each count as a failure, which gives 2.
  EXPECT_EQ(klient_->Statistika().at("cz.active.failures"), "2");
}

TEST_F(SimulatorTest, StoppingWakesAStalledResponse) {
  Spust();
  Rezim("mode=slow&param=3600");
  tOdpovedHttp odpoved;
  std::thread zadatel([&] { odpoved = klient_->Soap({}); });
  // Waits until the request has arrived, so Zastav hits a response that is stalled rather than one
  // that has not started yet.
  while (klient_->Statistika().at("cz.active.requests") != "1") {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  simulator_->Zastav();
  vlakno_.join();  // returns although the response was told to stall for an hour
  zadatel.join();
  // The stalled response is broken off when the simulator stops, so the client never receives a
  // complete response.
  EXPECT_FALSE(odpoved.Prenos);
}

TEST_F(SimulatorTest, RedirectChainEchoesItsCookieThenAnswers) {
  Spust();
  Rezim("mode=redirect&param=2&country=sk");
  tSoapZadost zadost = tSoapZadost().Do("sk");
  const tOdpovedHttp prvni = klient_->Soap(zadost);
  ASSERT_EQ(prvni.Status, 307);
  ASSERT_TRUE(prvni.SetCookie.starts_with("ccsim=")) << prvni.SetCookie;
  // Keeps only name=value and drops the attributes after ';', which is the form a Cookie header
  // sends back.
  const std::string cookie = prvni.SetCookie.substr(0, prvni.SetCookie.find(';'));
  const std::string zaklad = "https://127.0.0.1:";
  ASSERT_TRUE(prvni.Location.starts_with(zaklad)) << prvni.Location;
  // Returns the part of Location after the service path, such as the query string, so the next
  // request reaches the same path with the redirect's query.
  auto Dotaz = [](const std::string& aLocation) {
    return aLocation.substr(aLocation.find("/sk/CreditCheckAktualizace.asmx") +
                            std::string("/sk/CreditCheckAktualizace.asmx").size());
  };
  zadost.Dotaz = Dotaz(prvni.Location);
  zadost.Cookie = cookie;
  const tOdpovedHttp druhy = klient_->Soap(zadost);
  ASSERT_EQ(druhy.Status, 307);
  // The cookie is set only on the first hop of a chain; the second hop just expects it back.
  EXPECT_TRUE(druhy.SetCookie.empty());
  zadost.Dotaz = Dotaz(druhy.Location);
  const tOdpovedHttp posledni = klient_->Soap(zadost);
  EXPECT_EQ(posledni.Status, 200);
  EXPECT_FALSE(Polozky(posledni, "sk", Operace(tDruh::Aktivni)).empty());

  Rezim("mode=redirect-loop&country=sk");
  zadost.Cookie.clear();
  zadost.Dotaz.clear();
  // The loop never ends in a 200; eight hops are enough to show that, and no cookie is sent back.
  for (int i = 0; i < 8; ++i) {
    const tOdpovedHttp o = klient_->Soap(zadost);
    ASSERT_EQ(o.Status, 307) << i;
    zadost.Dotaz = Dotaz(o.Location);
  }
  const auto stats = klient_->Statistika();
  // The chain's second and third requests sent the cookie back (2 returned). The loop's first
  // response sets a cookie (2 set in all) and its seven later requests lack one (7 missing). The
  // redirects are 2 from the chain plus 8 from the loop, giving 10.
  EXPECT_EQ(stats.at("cookies.returned"), "2");
  EXPECT_EQ(stats.at("cookies.missing"), "7");
  EXPECT_EQ(stats.at("cookies.set"), "2");
  EXPECT_EQ(stats.at("sk.active.redirects"), "10");
}

TEST_F(SimulatorTest, ControlChangesListsAtRunTimeAndRefusesBadKeys) {
  Spust();
  // Five rows, two of them bad; row index 1 is checked below as one of the bad ones.
  Rezim("cz-active=5&cz-active-bad=2");
  const auto radky = test::Radky(Polozky(klient_->Soap({}), "cz", Operace(tDruh::Aktivni)));
  ASSERT_EQ(radky.size(), 5u);
  // A bad row is 4 characters longer, since its 12-digit ICO replaces an ordinary one 4 digits
  // shorter.
  EXPECT_EQ(radky[1].size(), radky[0].size() + 4) << radky[1];  // the 12-digit ICO

  // One unknown mode refuses the whole form: cz-active=7 is not applied, and rows stay 5.
  const tOdpovedHttp spatne = klient_->Ovladej("cz-active=7&mode=slowly");
  EXPECT_EQ(spatne.Status, 400);
  EXPECT_NE(spatne.Telo.find("unknown mode 'slowly'"), std::string::npos) << spatne.Telo;
  // A seed that is not a number is refused with 400 on GET as well.
  EXPECT_EQ(klient_->Get("/control?seed=x").Status, 400);
  auto stats = klient_->Statistika();
  EXPECT_EQ(stats.at("cz.active.rows"), "5");
  EXPECT_EQ(stats.at("cz.active.bad-rows"), "2");
  EXPECT_EQ(stats.at("cz.active.mode"), "ok");
  // An SK active list that was never changed keeps its default size of 300.
  EXPECT_EQ(stats.at("sk.active.rows"), "300");

  // Resetting clears the counters but keeps the configured list sizes.
  Rezim("reset-stats=1");
  stats = klient_->Statistika();
  EXPECT_EQ(stats.at("cz.active.requests"), "0");
  EXPECT_EQ(stats.at("cz.active.rows"), "5");
}

}  // namespace
}  // namespace vendrel::sim
