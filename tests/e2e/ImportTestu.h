// Fixture of the end-to-end tests of the import run: a fresh Firebird database with the sample
// ERP schema (embedded, or over TCP to the server), creditcheck-sim in-process over HTTPS on
// loopback with small lists, and a Config.ini in a temporary directory that points the worker
// at both. Every test gets its own database, service and directory. Test-only; not
// thread-safe except where a member says so.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/Kodovani.h"
#include "creditcheck/Nastaveni.h"
#include "db/IBSQL.h"
#include "db/IBSupp.h"
#include "log/Protokol.h"
#include "service/OdberatCreditCheckThread.h"
#include "tests/service/DatabazeTestu.h"
#include "tests/service/ProtokolTestu.h"
#include "tests/support/TestDatabase.h"
#include "tools/sim/Polozky.h"
#include "tools/sim/Simulator.h"

namespace vendrel {

// The Kod of the sample schema's countries.
inline constexpr int kKodCZ = 203;
inline constexpr int kKodSK = 703;

// One list of the run: country and kind as the simulator names them, and as the ERP stores them.
struct tSeznamBehu {
  sim::tZeme Zeme;
  sim::tDruh Druh;
  int KodZeme;
  const char* Iso;
  const char* Popis;       // the label in the protocol
  const char* Sloupec;     // CreditCheckInfo column
  const char* TabulkaErp;  // where the sample procedure puts the subjects
  const char* TabulkaTmp;  // the staging table
  const char* KlicSimu;    // prefix of the simulator's control keys and counters
};

inline const tSeznamBehu kCzAktivni{
    sim::tZeme::CZ,    sim::tDruh::Aktivni,  kKodCZ,     "CZ", "aktivní subjekty", "StazeniDat",
    "CreditCheckData", "CreditCheckDataTmp", "cz-active"};
inline const tSeznamBehu kCzZanikle{sim::tZeme::CZ,
                                    sim::tDruh::Zanikle,
                                    kKodCZ,
                                    "CZ",
                                    "zaniklé subjekty",
                                    "StazeniZaniklych",
                                    "CreditCheckZanik",
                                    "CreditCheckZanikTmp",
                                    "cz-defunct"};
inline const tSeznamBehu kSkAktivni{
    sim::tZeme::SK,    sim::tDruh::Aktivni,  kKodSK,     "SK", "aktivní subjekty", "StazeniDat",
    "CreditCheckData", "CreditCheckDataTmp", "sk-active"};
inline const tSeznamBehu kSkZanikle{sim::tZeme::SK,
                                    sim::tDruh::Zanikle,
                                    kKodSK,
                                    "SK",
                                    "zaniklé subjekty",
                                    "StazeniZaniklych",
                                    "CreditCheckZanik",
                                    "CreditCheckZanikTmp",
                                    "sk-defunct"};
inline const tSeznamBehu* const kSeznamyBehu[] = {&kCzAktivni, &kCzZanikle, &kSkAktivni,
                                                  &kSkZanikle};

// The entries of a protocol file without their time stamps. A message may span several lines
// (a database error has one line per status entry): a line without a time stamp continues the
// entry before it, joined with CR LF as the message had it. An empty line stays an entry.
inline std::vector<std::string> ZaznamyProtokolu(const std::string& aSoubor) {
  std::ifstream f(aSoubor, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  const std::string text = Cp1250NaUtf8(s.str());
  std::vector<std::string> zaznamy;
  std::size_t zacatek = 0, konec;
  auto maZnacku = [](const std::string& r) {
    return r.size() > 20 && r[4] == '-' && r[7] == '-' && r[10] == ' ' && r[13] == ':' &&
           r[16] == ':' && r[19] == ' ';
  };
  while ((konec = text.find("\r\n", zacatek)) != std::string::npos) {
    std::string r = text.substr(zacatek, konec - zacatek);
    zacatek = konec + 2;
    if (r.empty()) {
      zaznamy.push_back(r);
    } else if (maZnacku(r)) {
      zaznamy.push_back(r.substr(20));
    } else {
      EXPECT_FALSE(zaznamy.empty() || zaznamy.back().empty()) << "line without time stamp: " << r;
      if (!zaznamy.empty()) zaznamy.back() += "\r\n" + r;
    }
  }
  return zaznamy;
}

class tImportTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    adresarCertifikatu_ = new tDocasnyAdresar();
    certifikat_ = new sim::tCestyCertifikatu(sim::PripravCertifikat(adresarCertifikatu_->Cesta()));
  }
  static void TearDownTestSuite() {
    delete certifikat_;
    delete adresarCertifikatu_;
  }

  void SetUp() override {
    db_ = std::make_unique<test::tTestDatabase>(Pripojeni());
    sim::tNastaveni nastaveni;
    nastaveni.Seznam(sim::tZeme::CZ, sim::tDruh::Aktivni).Pocet = 200;
    nastaveni.Seznam(sim::tZeme::CZ, sim::tDruh::Zanikle).Pocet = 20;
    nastaveni.Seznam(sim::tZeme::SK, sim::tDruh::Aktivni).Pocet = 60;
    nastaveni.Seznam(sim::tZeme::SK, sim::tDruh::Zanikle).Pocet = 10;
    sim_ = std::make_unique<sim::tSimulator>(*certifikat_, nastaveni, false);
    port_ = sim_->Navaz(0);
    vlaknoSimu_ = std::thread([this] { sim_->Bez(); });
    Konfigurace("");
  }

  void TearDown() override {
    GlobalniProtokol().NastavSouborProZapis("");
    NastavCreditCheckNastaveni({});
    if (sim_) sim_->Zastav();
    if (vlaknoSimu_.joinable()) vlaknoSimu_.join();
    sim_.reset();
    db_.reset();
  }

  virtual test::tPripojeni Pripojeni() const { return test::tPripojeni::Embedded; }

  // Config.ini for the test database and the simulator; aImport is added to [Import].
  void Konfigurace(const std::string& aImport) {
    const std::string url = "https://127.0.0.1:" + std::to_string(port_);
    std::ofstream(konfigurace_) << MainProDatabazi(*db_) << "Log=" << log_ << "\r\n"
                                << "[Import]\r\n"
                                << aImport << "\r\n[CreditCheck]\r\nUrlCZ=" << url
                                << "/cz/CreditCheckAktualizace.asmx\r\nUrlSK=" << url
                                << "/sk/CreditCheckAktualizace.asmx\r\nCaFile="
                                << certifikat_->Certifikat.string() << "\r\nTimeoutMs=20000\r\n";
  }

  // Changes the simulator as POST /control would.
  void Sim(const sim::tKlice& aKlice) { sim_->Stav().Ovladej(aKlice); }

  // One run by a fresh worker in this thread; the protocol lines of just this run. With
  // aUkoncit the worker's termination is requested before the run starts.
  std::vector<std::string> Beh(bool* aDokonceno = nullptr, bool aUkoncit = false) {
    std::filesystem::remove(log_);
    {
      tOdberatCreditCheckThread pracovnik(konfigurace_);
      pracovnik.PripravJedenBeh();
      if (aUkoncit) pracovnik.Terminate();
      const bool dokonceno = pracovnik.ProvedJedenBeh();
      if (aDokonceno != nullptr) *aDokonceno = dokonceno;
    }
    GlobalniProtokol().NastavSouborProZapis("");
    return ZaznamyProtokolu(log_);
  }

  // The first value of aSql, read in a connection and transaction of its own.
  std::int32_t Cislo(const std::string& aSql) const {
    TIBDatabase d;
    db_->Pripoj(d);
    auto t = IbCreateTransaction(&d, true, false);
    t->SetActive(true);
    return IbSelectInteger(*t, aSql);
  }

  // The first column of every row of aSql, as text.
  std::vector<std::string> Radky(const std::string& aSql) const {
    TIBDatabase d;
    db_->Pripoj(d);
    auto t = IbCreateTransaction(&d, true, false);
    t->SetActive(true);
    TIBSQL dotaz;
    dotaz.SetTransaction(t.get());
    dotaz.SetSQL(aSql);
    std::vector<std::string> v;
    for (dotaz.ExecQuery(); !dotaz.Eof(); dotaz.Next()) v.push_back(dotaz.Fields(0).AsString());
    return v;
  }

  std::int32_t PocetErp(const tSeznamBehu& s) const {
    return Cislo("SELECT COUNT(*) FROM " + std::string(s.TabulkaErp) +
                 " WHERE Zeme = " + std::to_string(s.KodZeme));
  }
  std::int32_t PocetTmp(const tSeznamBehu& s) const {
    return Cislo("SELECT COUNT(*) FROM " + std::string(s.TabulkaTmp) +
                 " WHERE Zeme = " + std::to_string(s.KodZeme));
  }
  bool CasUlozen(const tSeznamBehu& s) const {
    return Cislo("SELECT COUNT(*) FROM CreditCheckInfo WHERE Zeme = " + std::to_string(s.KodZeme) +
                 " AND " + s.Sloupec + " IS NOT NULL") == 1;
  }

  // The list's unit either committed whole (its subjects in the ERP table, its time stored) or
  // left no trace (nothing in the ERP table or the staging table, no time). Both leave the
  // staging table empty: the sample procedure removes the rows it imported.
  void OverJednotku(const tSeznamBehu& s, bool aZapsana, std::int32_t aPocet) const {
    SCOPED_TRACE(std::string(s.Iso) + " " + s.Popis);
    EXPECT_EQ(PocetErp(s), aZapsana ? aPocet : 0);
    EXPECT_EQ(PocetTmp(s), 0);
    EXPECT_EQ(CasUlozen(s), aZapsana);
  }

  std::uint64_t Pozadavku(const tSeznamBehu& s) const {
    const std::string text = sim_->Stav().Statistika();
    std::string klic = std::string(sim::JmenoZeme(s.Zeme)) + "." +
                       std::string(sim::JmenoDruhu(s.Druh)) + ".requests=";
    const auto i = text.find(klic);
    return i == std::string::npos ? 0 : std::stoull(text.substr(i + klic.size()));
  }

  // The item text the simulator serves for a list now.
  std::string Text(const tSeznamBehu& s) const {
    const sim::tNastaveni n = sim_->Stav().Nastaveni();
    return sim::GenerujText(s.Zeme, s.Druh, n.Seed, n.Seznam(s.Zeme, s.Druh));
  }

  static inline tDocasnyAdresar* adresarCertifikatu_ = nullptr;
  static inline sim::tCestyCertifikatu* certifikat_ = nullptr;

  tDocasnyAdresar adresar_;
  const std::string konfigurace_ = adresar_ / "Config.ini";
  const std::string log_ = adresar_ / "protokol.log";
  std::unique_ptr<test::tTestDatabase> db_;
  std::unique_ptr<sim::tSimulator> sim_;
  std::thread vlaknoSimu_;
  int port_ = 0;
};

// The lines of one unit that succeeds, for a list of aPolozek items of which aChyb failed,
// imported by the sample procedure into an empty ERP table. The download length is not
// predicted: "#" stands for it (see BezDelkyStazeni).
inline std::vector<std::string> RadkyJednotky(const tSeznamBehu& s, std::size_t aRozbalenoB,
                                              int aPolozek, int aChyb = 0) {
  const std::string iso = s.Iso, popis = s.Popis;
  const int zapsano = aPolozek - aChyb;
  return {iso + ": Stahování dat ze serveru CreditCheck (" + popis + ")...",
          "- staženo, délka # znaků",
          "- rozbaleno, délka " + std::to_string(aRozbalenoB) + " B",
          "- položky načteny, celkem " + std::to_string(aPolozek) + " položek",
          iso + " Zápis dat do dočasné tabulky (" + popis + ")...",
          "- zápis dokončen. Počet zapsaných položek: " + std::to_string(zapsano) +
              ", počet chyb: " + std::to_string(aChyb) + ".",
          iso + " Import dat z dočasné tabulky (" + popis + ")...",
          "- import dokončen. Celkový počet položek: " + std::to_string(zapsano) +
              ". Smazané staré záznamy: 0, ponechané záznamy 0, nové záznamy " +
              std::to_string(zapsano) + "."};
}

inline std::string NeniTreba(const tSeznamBehu& s) {
  return std::string(s.Iso) + ": Import dat ještě není třeba (" + s.Popis + ").";
}

// The protocol with the number of "- staženo, délka N znaků" replaced by "#".
inline std::vector<std::string> BezDelkyStazeni(std::vector<std::string> aRadky) {
  const std::string zacatek = "- staženo, délka ";
  for (std::string& r : aRadky) {
    if (r.rfind(zacatek, 0) == 0) r = zacatek + "# znaků";
  }
  return aRadky;
}

inline void Pridej(std::vector<std::string>& aCil, const std::vector<std::string>& aRadky) {
  aCil.insert(aCil.end(), aRadky.begin(), aRadky.end());
}

}  // namespace vendrel
