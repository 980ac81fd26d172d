/*
 * Reports how far the CreditCheck downloads are, for an operator or a monitoring plugin. Both
 * entry points read Config.ini through Konfigurace, take the run lock, and read the database state
 * through NactiStavDatabaze with the settings from NastaveniCteni. The lock lives only inside the
 * try block, so it is released before anything is printed. VypisStavStazeni prints per country and
 * list and the next scheduled start, then a monitoring summary. KontrolaNagios prints only
 * VyhodnotSeznamy's line and returns its state as the exit code.
 */
#include "service/StavStazeni.h"

#include <optional>
#include <sstream>

#include "common/Format.h"
#include "db/Kontrakt.h"
#include "import/StavSeznamu.h"
#include "service/KonfiguraceSluzby.h"
#include "service/SeznamCasu.h"
#include "service/ZamekDotazu.h"

namespace vendrel {
namespace {

// The values NactiStavDatabaze needs.
tNastaveniImportu NastaveniCteni(const tKonfiguraceSluzby& aKonfigurace) {
  // Only the database login and the two minimum intervals are copied; every other field of
  // tNastaveniImportu keeps its default.
  tNastaveniImportu n;
  n.DatabaseServer = aKonfigurace.DatabaseServer;
  n.DatabaseName = aKonfigurace.DatabaseName;
  n.DatabaseUser = aKonfigurace.DatabaseUser;
  n.DatabasePassword = aKonfigurace.DatabasePassword;
  n.DatabaseRole = aKonfigurace.DatabaseRole;
  n.DataMinProdlevaMinut = aKonfigurace.DataMinProdlevaMinut;
  n.ZanikMinProdlevaMinut = aKonfigurace.ZanikMinProdlevaMinut;
  return n;
}

// Reads Config.ini; on failure writes the reason for the operator and gives nothing.
std::optional<tKonfiguraceSluzby> Konfigurace(const std::string& aSoubor, std::string& aChyba) {
  try {
    std::optional<tKonfiguraceSluzby> k = NactiKonfiguraciSluzby(aSoubor);
    // An empty result and a thrown exception both end as nullopt with aChyba filled, but each gets
    // its own message.
    if (!k)
      aChyba = Format("Konfigurační soubor %s neexistuje, databáze není nastavena", {aSoubor});
    return k;
  } catch (const std::exception& e) {
    aChyba = Format("Konfiguraci %0:s nelze načíst: %1:s", {aSoubor, e.what()});
    return std::nullopt;
  }
}

// aSeznamy points at the two consecutive list states of one country, and the country name is taken
// from the first. A code of zero or less, or one outside the contract's range, prints one line and
// no list details.
void VypisZemi(const tStavSeznamu* aSeznamy, std::int32_t aKod, tDatumCas aCasServeru,
               std::ostream& aVystup) {
  const std::string& zeme = aSeznamy[0].Zeme;
  if (aKod <= 0) {
    aVystup << Format("%s: v tabulce Zeme není, import země se přeskakuje", {zeme}) << '\n';
    return;
  }
  if (!kontrakt::KodZemeVRozsahu(aKod)) {
    aVystup << Format("%0:s: Kod %1:d není v rozsahu %2:d až %3:d",
                      {zeme, aKod, kontrakt::kMinKodZeme, kontrakt::kMaxKodZeme})
            << '\n';
    return;
  }
  aVystup << Format("%0:s (Kod %1:d):", {zeme, aKod}) << '\n';
  for (int i = 0; i < 2; ++i) {
    const tStavSeznamu& s = aSeznamy[i];
    // A zero last download time means the list was never fetched.
    if (s.Posledni == 0) {
      aVystup << Format("  %s: dosud nestaženo; na řadě při nejbližším zpracování",
                        {PopisDruhu(s.Druh)})
              << '\n';
      continue;
    }
    // The due test of an import run: the server's clock against the last download plus the
    // minimum interval.
    aVystup << Format("  %0:s: naposledy staženo %1:s; na řadě od %2:s%3:s",
                      {PopisDruhu(s.Druh), FormatDatumCas(s.Posledni),
                       FormatDatumCas(kontrakt::NaRadeOd(s.Posledni, s.ProdlevaMinut)),
                       kontrakt::JeNaRade(s.Posledni, s.ProdlevaMinut, aCasServeru)
                           ? " (již nyní, při nejbližším zpracování)"
                           : ""})
            << '\n';
  }
}

}  // namespace

int VypisStavStazeni(const std::string& aKonfiguracniSoubor, std::ostream& aVystup,
                     std::ostream& aChyby, const tHraniceZpozdeni& aHranice) {
  std::string chyba;
  const std::optional<tKonfiguraceSluzby> k = Konfigurace(aKonfiguracniSoubor, chyba);
  if (!k) {
    aChyby << chyba << '\n';
    return 1;
  }
  tStavDatabaze stav;
  try {
    // Any waiting message goes to aChyby, keeping aVystup for the report itself.
    const std::unique_ptr<tZamekBehu> zamek = ZamkniProDotaz(aKonfiguracniSoubor, aChyby);
    stav = NactiStavDatabaze(NastaveniCteni(*k));
  } catch (const std::exception& e) {
    aChyby << Format("Stav stahování nelze zjistit: %s", {e.what()}) << '\n';
    return 1;
  }
  tSeznamCasu casy;
  casy.PridejZTextu(k->Time);
  // A result of zero or less is printed as running on every pass of an empty schedule.
  const tDatumCas dalsi = casy.NajdiNejblizsiDatumACas();
  aVystup << "Databáze: " << k->DatabaseServer + k->DatabaseName << '\n'
          << "Čas serveru databáze: " << FormatDatumCas(stav.CasServeru) << '\n'
          << "Nejbližší zpracování podle rozvrhu: "
          << (dalsi > 0 ? FormatDatumCas(dalsi)
                        : std::string("při každém průchodu (rozvrh je prázdný)"))
          << '\n';
  for (std::size_t i = 0; i < 2; ++i) {
    // The lists are stored two per country, so country i uses entries 2i and 2i+1 with
    // KodyZemi[i]; for i = 1 these are entries 2 and 3.
    VypisZemi(&stav.Seznamy[2 * i], stav.KodyZemi[i], stav.CasServeru, aVystup);
  }
  const tVysledekKontroly v = VyhodnotSeznamy(stav.Seznamy, stav.CasServeru, aHranice);
  // Only the text before " |" is shown, so the plugin's performance data is dropped. When " |" is
  // absent, find gives npos and substr keeps the whole line.
  aVystup << "Monitorování: " << v.Radek.substr(0, v.Radek.find(" |")) << '\n';
  // A failed write gives 1 even when every list is on time.
  if (!aVystup.good()) return 1;
  // Any state other than Ok, whether a warning or worse, gives exit status 1.
  return v.Stav == tStavKontroly::Ok ? 0 : 1;
}

int KontrolaNagios(const std::string& aKonfiguracniSoubor, const tHraniceZpozdeni& aHranice,
                   std::ostream& aVystup) {
  std::string chyba;
  const std::optional<tKonfiguraceSluzby> k = Konfigurace(aKonfiguracniSoubor, chyba);
  tVysledekKontroly v;
  if (!k) {
    v = NeznamyStav(chyba);
  } else {
    try {
      // The plugin's output is its one line: the note that a run is in progress stays out of it.
      std::ostringstream zpravy;
      // The waiting note goes into a local stream that is never printed.
      const std::unique_ptr<tZamekBehu> zamek = ZamkniProDotaz(aKonfiguracniSoubor, zpravy);
      const tStavDatabaze stav = NactiStavDatabaze(NastaveniCteni(*k));
      v = VyhodnotSeznamy(stav.Seznamy, stav.CasServeru, aHranice);
    } catch (const std::exception& e) {
      v = NeznamyStav(Format("Stav stahování nelze zjistit: %s", {e.what()}));
    }
  }
  aVystup << v.Radek << '\n';
  // The exit code is the enum's numeric value.
  return static_cast<int>(v.Stav);
}

}  // namespace vendrel
