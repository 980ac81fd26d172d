// The whole import run on the demo's lists (200,000 CZ and 50,000 SK active subjects, 4,000 and
// 1,500 defunct) against creditcheck-sim in-process over HTTPS on loopback, into a fresh sample
// database, embedded and over TCP. Two runs per target: into an empty ERP, then the same lists
// again (every list due again), when the procedures find every row unchanged.
// Prints per unit the time of download + unpack + parse, staging, procedure and storing the
// time with the commit (from the protocol's millisecond stamps), the staging rows per second,
// and the whole run's time and rows per second.
// Usage: run_bench [embedded|tcp|both]   (TCP: VENDREL_FB_* as for the tests)
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/DatumCas.h"
#include "common/Kodovani.h"
#include "creditcheck/Nastaveni.h"
#include "db/IbReadConnectionConfig.h"
#include "log/Protokol.h"
#include "service/OdberatCreditCheckThread.h"
#include "tests/support/TestDatabase.h"
#include "tools/sim/Simulator.h"

namespace {

using namespace vendrel;
using Hodiny = std::chrono::steady_clock;

// One protocol line: Ms is its stamp's time of day in milliseconds and Text is what follows the
// 24-character stamp.
struct tRadek {
  std::int64_t Ms;  // since midnight
  std::string Text;
};

// The protocol with its "yyyy-mm-dd hh:nn:ss.zzz " stamps read as milliseconds.
std::vector<tRadek> Protokol(const std::string& aSoubor) {
  // The file is read whole as bytes and passed through Cp1250NaUtf8 before lines are cut, because
  // the markers searched for below are UTF-8 literals with diacritics.
  std::ifstream f(aSoubor, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  const std::string text = Cp1250NaUtf8(s.str());
  std::vector<tRadek> v;
  std::size_t a = 0, b;
  // Lines are cut only at CR LF, so a last line with no CR LF after it is not returned.
  while ((b = text.find("\r\n", a)) != std::string::npos) {
    const std::string r = text.substr(a, b - a);
    a = b + 2;
    // Only stamped lines are kept: "yyyy-mm-dd hh:nn:ss.zzz " puts '.' at index 19 and the text at
    // 24. A stamp of 01:02:03.456 gives ((1*60+2)*60+3)*1000+456 = 3723456 ms.
    if (r.size() < 24 || r[19] != '.') continue;
    const std::int64_t ms = ((std::stoll(r.substr(11, 2)) * 60 + std::stoll(r.substr(14, 2))) * 60 +
                             std::stoll(r.substr(17, 2))) *
                                1000 +
                            std::stoll(r.substr(20, 3));
    v.push_back({ms, r.substr(24)});
  }
  return v;
}

// rfind starting at position 0 can only match at the start, so this is a prefix test.
bool Zacina(const std::string& aText, const char* aZacatek) {
  return aText.rfind(aZacatek, 0) == 0;
}

// Per unit: download line, "Zápis" line, "zápis dokončen", "Import dat z", the next unit's
// first line (or the end of the run).
void VypisJednotky(const std::vector<tRadek>& aRadky, std::int64_t aKonecMs, long& aRadku,
                   std::int64_t& aStagingMs) {
  // Each download line opens a unit, and the lines up to the next unit's start are searched for
  // its markers.
  for (std::size_t i = 0; i < aRadky.size(); ++i) {
    if (aRadky[i].Text.find(": Stahování dat") == std::string::npos) continue;
    // The markers start at the download line itself, so a marker that is absent gives a
    // zero-length interval instead of a missing value.
    std::size_t zapis = i, dokonceno = i, import = i, dalsi = aRadky.size();
    // There is no break on a marker, so the last match before the unit's end wins.
    for (std::size_t j = i + 1; j < aRadky.size(); ++j) {
      if (aRadky[j].Text.find("Zápis dat do dočasné") != std::string::npos) zapis = j;
      if (Zacina(aRadky[j].Text, "- zápis dokončen")) dokonceno = j;
      if (aRadky[j].Text.find("Import dat z dočasné") != std::string::npos) import = j;
      // A unit ends at the next download line or at the "Import dat ještě" line.
      if (aRadky[j].Text.find(": Stahování dat") != std::string::npos ||
          aRadky[j].Text.find(": Import dat ještě") != std::string::npos) {
        dalsi = j;
        break;
      }
    }
    long radku = 0;
    // The item count is read after the fixed prefix of the "zápis dokončen" line, and it stays 0
    // if no number follows.
    std::sscanf(aRadky[dokonceno].Text.c_str() + std::strlen("- zápis dokončen. Počet zapsaných "
                                                             "položek: "),
                "%ld", &radku);
    const std::int64_t stahMs = aRadky[zapis].Ms - aRadky[i].Ms;
    const std::int64_t stagMs = aRadky[dokonceno].Ms - aRadky[zapis].Ms;
    // The procedure's time runs from the import line to the line right after it.
    const std::int64_t procMs = aRadky[import + 1].Ms - aRadky[import].Ms;
    const std::int64_t konec = dalsi < aRadky.size() ? aRadky[dalsi].Ms : aKonecMs;
    // The last unit's commit ends at aKonecMs, which the caller estimates.
    const std::int64_t commitMs = konec - aRadky[import + 1].Ms;
    const std::string& t = aRadky[i].Text;  // "CZ: Stahování ... (aktivní subjekty)..."
    const std::size_t z = t.find('('), k = t.find(')');
    // The unit name is the first two characters (the country) plus the text in the first
    // parentheses.
    const std::string jednotka = t.substr(0, 2) + " " + t.substr(z + 1, k - z - 1);
    std::printf(
        "    %-20s %7ld rows: download+unpack+parse %5lld ms, staging %6lld ms (%7.0f "
        "rows/s), procedure %5lld ms, time+commit %5lld ms\n",
        jednotka.c_str(), radku, static_cast<long long>(stahMs), static_cast<long long>(stagMs),
        stagMs > 0 ? radku * 1000.0 / stagMs : 0.0, static_cast<long long>(procMs),
        static_cast<long long>(commitMs));
    // Totals are added to the caller's counters, which are not reset here.
    aRadku += radku;
    aStagingMs += stagMs;
  }
}

// Index 0 is the run into an empty ERP and index 1 is the repeated lists. A zero means that run
// failed or that target was not measured.
struct tVysledek {
  long long RunMs[2] = {0, 0};
  long long StagingMs[2] = {0, 0};
};

tVysledek Mer(test::tPripojeni aPripojeni, const std::string& aAdresar, int aPort,
              const std::string& aCertifikat) {
  test::tTestDatabase db(aPripojeni);
  const std::string konfigurace = aAdresar + "/Config.ini";
  const std::string log = aAdresar + "/protokol.log";
  const std::string url = "https://127.0.0.1:" + std::to_string(aPort);
  // The configuration points the service at the test database and at the simulator's loopback
  // URLs, with both minimum delays at 0 so that the second run imports again.
  std::ofstream(konfigurace) << "[Main]\nServer=" << db.Server() << "\nDatabase=" << db.Database()
                             << "\nLoginName=" << db.User()
                             << "\nPasswordNr=1\nPassword=" << EncodePassword(1, db.Password())
                             << "\nLog=" << log
                             << "\n[Import]\nDataMinProdlevaMinut=0\nZanikMinProdlevaMinut=0\n"
                             << "[CreditCheck]\nUrlCZ=" << url
                             << "/cz/CreditCheckAktualizace.asmx\nUrlSK=" << url
                             << "/sk/CreditCheckAktualizace.asmx\nCaFile=" << aCertifikat << "\n";
  std::printf("%s:\n", test::NazevPripojeni(aPripojeni));
  tVysledek vysledek;
  int cislo = 0;
  for (const char* nazev : {"into an empty ERP", "the same lists again"}) {
    const int n = cislo++;
    // The old log is removed so the protocol read back covers only this run.
    std::filesystem::remove(log);
    tOdberatCreditCheckThread pracovnik(konfigurace);
    pracovnik.PripravJedenBeh();
    // The millisecond stamps are switched on after PripravJedenBeh and before the run, because
    // Protokol skips lines without the '.' at index 19.
    GlobalniProtokol().NastavZapisovatMs(true);
    const auto zacatek = Hodiny::now();
    const bool dokonceno = pracovnik.ProvedJedenBeh();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Hodiny::now() - zacatek).count();
    // The protocol's file name is set to empty before the log is read back.
    GlobalniProtokol().NastavSouborProZapis("");
    const std::vector<tRadek> radky = Protokol(log);
    // A failed run is reported and skipped, leaving its slot in tVysledek at 0.
    if (!dokonceno || radky.empty()) {
      std::printf("  run %s failed; protocol %s\n", nazev, log.c_str());
      continue;
    }
    std::printf("  run %s: %lld ms\n", nazev, static_cast<long long>(ms));
    long radku = 0;
    std::int64_t stagingMs = 0;
    // The run's end is taken as the first stamp plus the measured wall time, which bounds the last
    // unit's commit interval.
    VypisJednotky(radky, radky.front().Ms + ms, radku, stagingMs);
    std::printf("    staging total: %ld rows in %lld ms = %.0f rows/s; whole run: %.0f rows/s\n",
                radku, static_cast<long long>(stagingMs),
                stagingMs > 0 ? radku * 1000.0 / stagingMs : 0.0,
                ms > 0 ? radku * 1000.0 / ms : 0.0);
    std::printf("    staging share of the run: %.0f %%\n", ms > 0 ? 100.0 * stagingMs / ms : 0.0);
    vysledek.RunMs[n] = ms;
    vysledek.StagingMs[n] = stagingMs;
  }
  return vysledek;
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::string cil = argc > 1 ? argv[1] : "both";
  // mkdtemp replaces the XXXXXX in place; if it fails the program exits with 1 before anything
  // starts.
  char vzor[] = "/tmp/vendrel-run-bench.XXXXXX";
  if (::mkdtemp(vzor) == nullptr) return 1;
  const std::string adresar = vzor;
  int stav = 0;
  try {
    const sim::tCestyCertifikatu certifikat = sim::PripravCertifikat(adresar + "/certs");
    sim::tNastaveni nastaveni;
    nastaveni.Seznam(sim::tZeme::CZ, sim::tDruh::Aktivni).Pocet = 200000;
    nastaveni.Seznam(sim::tZeme::SK, sim::tDruh::Aktivni).Pocet = 50000;
    nastaveni.Seznam(sim::tZeme::CZ, sim::tDruh::Zanikle).Pocet = 4000;
    nastaveni.Seznam(sim::tZeme::SK, sim::tDruh::Zanikle).Pocet = 1500;
    sim::tSimulator simulator(certifikat, nastaveni, false);
    // The port returned by Navaz is the one written into the service's URLs.
    const int port = simulator.Navaz(0);
    // The simulator serves on its own thread while the runs execute on this one.
    std::thread vlakno([&] { simulator.Bez(); });
    try {
      tVysledek e, t;
      if (cil == "embedded" || cil == "both") {
        e = Mer(test::tPripojeni::Embedded, adresar, port, certifikat.Certifikat.string());
      }
      if (cil == "tcp" || cil == "both") {
        t = Mer(test::tPripojeni::Tcp, adresar, port, certifikat.Certifikat.string());
      }
      for (int n = 0; n < 2; ++n) {
        // A ratio is printed only when both targets completed that run and the divisors are
        // nonzero.
        if (e.RunMs[n] > 0 && t.RunMs[n] > 0 && e.StagingMs[n] > 0) {
          std::printf("TCP / embedded, run %d: whole run %.2f, staging %.2f\n", n + 1,
                      static_cast<double>(t.RunMs[n]) / e.RunMs[n],
                      static_cast<double>(t.StagingMs[n]) / e.StagingMs[n]);
        }
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "run_bench: %s\n", e.what());
      stav = 1;
    }
    simulator.Zastav();
    vlakno.join();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "run_bench: %s\n", e.what());
    stav = 1;
  }
  // The temporary directory, with its certificates, configuration and log, is removed on success
  // and on failure alike.
  std::filesystem::remove_all(adresar);
  return stav;
}
