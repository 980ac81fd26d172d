// The CreditCheck side failing in every way the substitute service can, for all four lists at
// once: each unit ends with a clear message, the database is left exactly as it was, and the
// service process neither crashes nor grows towards the size of a decompression bomb (its peak
// resident memory is read from /proc before it is stopped). One service process per case.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <iostream>

#include "tests/reliability/BeziciSimulator.h"
#include "tests/reliability/ObsahDatabaze.h"
#include "tests/reliability/SluzbaVProcesu.h"

namespace vendrel {
namespace {

constexpr std::int64_t kBombaKB = std::int64_t{4} << 20;  // what the bomb inflates to: 4 GiB

struct tSelhani {
  const char* Nazev;
  const char* Rezim;       // mode of the simulator for every list; nullptr: nothing listens
  const char* Parametr;    // the mode's parameter, "" for its default
  std::string Zprava;      // the unit's message starts with it
  int MaxUnpackedMB = 64;  // far below the bomb
  sim::tKlice Seznamy;     // list sizes other than the simulator's defaults
};
tSelhani Selhani(const char* aNazev, const char* aRezim, const char* aParametr, std::string aZprava,
                 int aMaxUnpackedMB = 64, sim::tKlice aSeznamy = {}) {
  return {aNazev, aRezim, aParametr, std::move(aZprava), aMaxUnpackedMB, std::move(aSeznamy)};
}
void PrintTo(const tSelhani& aPripad, std::ostream* aVystup) {
  *aVystup << aPripad.Nazev;
}

class CreditCheckFailureTest : public ::testing::TestWithParam<tSelhani> {
 protected:
  static void SetUpTestSuite() {
    adresar_ = new tDocasnyAdresar();
    db_ = new test::tTestDatabase(test::tPripojeni::Embedded);
    // Every list due, and something in the ERP tables that must stay.
    db_->Spust(std::string(kPredchoziStav) +
               "UPDATE CreditCheckInfo SET StazeniDat = '2020-01-01 08:00:00', "
               "StazeniZaniklych = '2020-01-01 09:00:00';\n");
    sim_ = new tBeziciSimulator(adresar_->Cesta() / "sim", sim::tNastaveni{});
  }
  static void TearDownTestSuite() {
    delete sim_;
    delete db_;
    delete adresar_;
  }

  static inline tDocasnyAdresar* adresar_ = nullptr;
  static inline test::tTestDatabase* db_ = nullptr;
  static inline tBeziciSimulator* sim_ = nullptr;
};

// A port on 127.0.0.1 that refuses connections: bound by this process, never listened on.
class tOdmitajiciPort {
 public:
  tOdmitajiciPort() {
    fSoket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t delka = sizeof a;
    EXPECT_EQ(::bind(fSoket, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::getsockname(fSoket, reinterpret_cast<sockaddr*>(&a), &delka), 0);
    fPort = ntohs(a.sin_port);
  }
  ~tOdmitajiciPort() { ::close(fSoket); }
  int Port() const { return fPort; }

 private:
  int fSoket = -1;
  int fPort = 0;
};

TEST_P(CreditCheckFailureTest, EndsEveryUnitWithAClearMessageAndChangesNothing) {
  const tSelhani& p = GetParam();
  const tCilDatabaze cil = CilDatabaze(*db_);
  const tSnimek pred = Snimek(cil);
  tOdmitajiciPort odmitajici;

  tSluzbaVProcesu sluzba;
  // A short receive limit for the stall.
  const std::string dalsi =
      "TimeoutMs=1500\r\nMaxUnpackedMB=" + std::to_string(p.MaxUnpackedMB) + "\r\n";
  if (!p.Seznamy.empty()) sim_->Ovladej(p.Seznamy);
  std::string creditCheck = sim_->Konfigurace(dalsi);
  if (p.Rezim == nullptr) {
    creditCheck =
        sim_->Konfigurace("https://127.0.0.1:" + std::to_string(odmitajici.Port()), dalsi);
  } else {
    sim_->Ovladej({{"mode", p.Rezim}, {"param", p.Parametr}});
  }
  sluzba.NastavKonfiguraci(SekceMain(cil) + "[Import]\r\nTime=" + CasZa(3) + "\r\n" + creditCheck);
  sluzba.Spust();
  const std::size_t zacatek = sluzba.CekejNaZaznam(kZahajeno);
  ASSERT_NE(zacatek, std::string::npos) << sluzba.Chyby();
  const std::size_t konec = sluzba.CekejNaZaznam(kNaplanovano, zacatek);  // the run has ended
  ASSERT_NE(konec, std::string::npos) << sluzba.Chyby();
  EXPECT_TRUE(sluzba.Bezi());
  const std::int64_t spickaKB = sluzba.PametKB("VmHWM");
  EXPECT_EQ(sluzba.Zastav(), 0) << sluzba.Chyby();
  sim_->Ovladej({{"mode", "ok"}});
  if (!p.Seznamy.empty()) {
    sim_->Ovladej(
        {{"cz-active", "1000"}, {"cz-defunct", "100"}, {"sk-active", "300"}, {"sk-defunct", "30"}});
  }

  const std::vector<std::string> zaznamy = sluzba.Protokol();
  const std::vector<std::string> beh(zaznamy.begin() + static_cast<std::ptrdiff_t>(zacatek),
                                     zaznamy.begin() + static_cast<std::ptrdiff_t>(konec));
  std::vector<std::string> chyby;
  for (const std::string& r : beh) {
    if (r.rfind(kChybaJednotky, 0) == 0) chyby.push_back(r.substr(kChybaJednotky.size()));
  }
  ASSERT_EQ(chyby.size(), 4u) << ::testing::PrintToString(beh);
  for (const std::string& c : chyby) EXPECT_EQ(c.rfind(p.Zprava, 0), 0u) << c;
  EXPECT_EQ(PocetZaznamu(beh, "- položky načteny"), 0u);
  EXPECT_EQ(zaznamy[zaznamy.size() - 2], "Služba ukončena");

  EXPECT_EQ(Snimek(cil), pred);
  std::cout << p.Nazev << ": " << chyby.front() << "; peak resident memory " << spickaKB << " kB\n";
  EXPECT_GT(spickaKB, 0);
  EXPECT_LT(spickaKB, kBombaKB / 4);
}

INSTANTIATE_TEST_SUITE_P(
    , CreditCheckFailureTest,
    ::testing::Values(
        Selhani("ConnectionRefused", nullptr, "", "Error connecting to server: "),
        Selhani("StallInTheBody", "slow", "60", "Error receiving data: (28) Operation too slow."),
        Selhani("BodyCutShort", "cut", "", "Error receiving data: (18) "),
        Selhani("RedirectLoop", "redirect-loop", "", "Maximum number of redirections ("),
        Selhani("SoapFault", "fault", "Služba je dočasně nedostupná",
                "Služba je dočasně nedostupná"),
        Selhani("HtmlErrorPage", "html-500", "",
                "Received content of invalid Content-Type setting: text/html - SOAP expects "
                "\"text/xml\""),
        Selhani("PayloadNotZlib", "corrupt", "", "data error"),
        Selhani("PayloadCutShort", "truncated", "", "unexpected end of compressed data"),
        Selhani("DecompressionBomb", "bomb", "4G",
                "uncompressed data exceed the limit of 67108864 bytes"),
        // Responses of 4.3 to 4.7 MB against the bound of 1 MiB lists, 3 MiB of response: the
        // download stops at the bound instead of holding the whole body first.
        Selhani("ResponseBeyondTheBound", "ok", "",
                "Error receiving data: the response is longer than 3145728 bytes", 1,
                {{"cz-active", "400000"},
                 {"cz-defunct", "600000"},
                 {"sk-active", "400000"},
                 {"sk-defunct", "600000"}})),
    [](const auto& aInfo) { return std::string(aInfo.param.Nazev); });

}  // namespace
}  // namespace vendrel
