/*
 * Keeps settings and counters under one mutex, and the built payloads in a 2×2 cache with one slot
 * and mutex per country and list kind. Davka snapshots the seed and list settings under the main
 * lock. If the slot was built from equal values, it returns the stored shared payload; otherwise
 * it generates the text, compresses it, wraps it in the SOAP response and stores it. Ovladej
 * changes settings and then calls Priprav, which runs Davka on all four slots so changed lists are
 * rebuilt before requests arrive. Statistika merges counters, values and per-list facts into
 * key-sorted lines.
 */
#include "tools/sim/StavSluzby.h"

#include <chrono>

#include "tools/sim/Komprese.h"
#include "tools/sim/Sluzba.h"
#include "tools/sim/SoapOdpoved.h"

namespace vendrel::sim {

tStavSluzby::tStavSluzby(tNastaveni aNastaveni) : fNastaveni(std::move(aNastaveni)) {}

tNastaveni tStavSluzby::Nastaveni() const {
  std::lock_guard lock(fZamek);
  return fNastaveni;
}

// Settings change under the main lock, but Priprav runs after it is released, so requests can keep
// counting and reading settings during a long rebuild.
void tStavSluzby::Ovladej(const tKlice& aKlice) {
  {
    std::lock_guard lock(fZamek);
    PouzijKlice(fNastaveni, aKlice, {"reset-stats"});
    for (const auto& [klic, hodnota] : aKlice) {
      if (klic == "reset-stats") {
        // Clearing follows PouzijKlice, so when it throws the counters survive along with the
        // settings.
        fCitace.clear();
        fHodnoty.clear();
      }
    }
  }
  Priprav();
}

void tStavSluzby::Priprav() {
  for (tZeme z : {tZeme::CZ, tZeme::SK}) {
    for (tDruh d : {tDruh::Aktivni, tDruh::Zanikle}) Davka(z, d);
  }
}

std::shared_ptr<const tDavka> tStavSluzby::Davka(tZeme aZeme, tDruh aDruh) {
  std::uint64_t seed;
  tNastaveniSeznamu seznam;
  {
    std::lock_guard lock(fZamek);
    seed = fNastaveni.Seed;
    seznam = fNastaveni.Seznam(aZeme, aDruh);
  }
  // Building under the slot's own lock makes concurrent requests for the same list wait for one
  // build, while other lists and the main lock stay free.
  tCache& cache = fCache[tNastaveni::Index(aZeme)][tNastaveni::Index(aDruh)];
  std::lock_guard lock(cache.Zamek);
  // Compares against the snapshot, so a settings change made during this call is picked up by the
  // next call.
  if (cache.Davka && cache.Seed == seed && cache.Nastaveni == seznam) return cache.Davka;

  const auto zacatek = std::chrono::steady_clock::now();
  auto davka = std::make_shared<tDavka>();
  {
    const std::string text = GenerujText(aZeme, aDruh, seed, seznam);
    davka->DelkaTextu = text.size();
    davka->Zlib = Zkomprimuj(text);
  }
  davka->Radku = seznam.Pocet;
  davka->Telo = std::make_shared<const std::string>(
      OdpovedOperace(NamespaceSluzby(aZeme), OperaceDruhu(aDruh), DokumentDat(davka->Zlib)));
  // Covers generation, compression and wrapping, truncated to whole milliseconds.
  davka->MsSestaveni =
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - zacatek)
                                     .count());
  cache.Seed = seed;
  cache.Nastaveni = std::move(seznam);
  cache.Davka = std::move(davka);
  return cache.Davka;
}

// Only one bomb is kept, so alternating requests for two sizes rebuild it every time.
std::shared_ptr<const std::string> tStavSluzby::DokumentBomby(std::uint64_t aVelikost) {
  std::lock_guard lock(fZamekBomby);
  if (!fBomba || fVelikostBomby != aVelikost) {
    fBomba = std::make_shared<const std::string>(DokumentDat(GenerujBombu(aVelikost)));
    fVelikostBomby = aVelikost;
  }
  return fBomba;
}

void tStavSluzby::Zapocitej(const std::string& aCitac) {
  std::lock_guard lock(fZamek);
  ++fCitace[aCitac];
}

void tStavSluzby::Zapamatuj(const std::string& aKlic, std::string_view aHodnota) {
  std::lock_guard lock(fZamek);
  fHodnoty[aKlic] = aHodnota;
}

std::string tStavSluzby::Statistika() {
  std::map<std::string, std::string> radky;
  tNastaveni nastaveni;
  {
    std::lock_guard lock(fZamek);
    nastaveni = fNastaveni;
    // Values are written after counters, so a value with a counter's key replaces it.
    for (const auto& [k, v] : fCitace) radky[k] = std::to_string(v);
    for (const auto& [k, v] : fHodnoty) radky[k] = v;
  }
  radky["seed"] = std::to_string(nastaveni.Seed);
  for (tZeme z : {tZeme::CZ, tZeme::SK}) {
    for (tDruh d : {tDruh::Aktivni, tDruh::Zanikle}) {
      const std::string predpona =
          std::string(JmenoZeme(z)) + "." + std::string(JmenoDruhu(d)) + ".";
      for (const char* citac : {"requests", "served", "faults", "failures"}) {
        // try_emplace adds "0" only where no counter exists, so a list never requested still shows
        // all four counters.
        radky.try_emplace(predpona + citac, "0");
      }
      // Lines derived from settings are assigned unconditionally and replace any counter or value
      // with the same key.
      radky[predpona + "rows"] = std::to_string(nastaveni.Seznam(z, d).Pocet);
      radky[predpona + "bad-rows"] = PopisPozic(nastaveni.Seznam(z, d).ChybneRadky);
      radky[predpona + "mode"] = PopisRezimu(nastaveni.Rezim(z, d));
      // Taken after the main lock is released; if the slot is being built, this waits for the
      // build. A slot never built gives no payload lines.
      tCache& cache = fCache[tNastaveni::Index(z)][tNastaveni::Index(d)];
      std::lock_guard lock(cache.Zamek);
      if (cache.Davka) {
        radky[predpona + "payload.text-bytes"] = std::to_string(cache.Davka->DelkaTextu);
        radky[predpona + "payload.zlib-bytes"] = std::to_string(cache.Davka->Zlib.size());
        radky[predpona + "payload.response-bytes"] = std::to_string(cache.Davka->Telo->size());
        radky[predpona + "payload.build-ms"] = std::to_string(cache.Davka->MsSestaveni);
      }
    }
  }
  for (const char* citac : {"cookies.set", "cookies.returned", "cookies.missing"}) {
    radky.try_emplace(citac, "0");
  }
  std::string text;
  for (const auto& [k, v] : radky) text += k + "=" + v + "\n";
  return text;
}

}  // namespace vendrel::sim
