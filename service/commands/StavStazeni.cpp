#include "service/StavStazeni.h"

#include <memory>
#include <optional>
#include <sstream>

#include "common/Format.h"
#include "db/IBDatabase.h"
#include "db/IBSupp.h"
#include "db/IBTransaction.h"
#include "db/Kontrakt.h"
#include "service/KonfiguraceSluzby.h"
#include "service/SeznamCasu.h"
#include "service/ZamekDotazu.h"

namespace vendrel {
namespace {

// A kind of the contract with its label for monitoring and its minimum interval.
struct tDruh {
  tDruhSeznamu Druh;
  const kontrakt::tDruh& Kontrakt;
  std::int32_t tKonfiguraceSluzby::*Prodleva;
};

const tDruh kDruhy[] = {
    {tDruhSeznamu::Aktivni, kontrakt::kAktivniSubjekty, &tKonfiguraceSluzby::DataMinProdlevaMinut},
    {tDruhSeznamu::Zanikle, kontrakt::kZanikleSubjekty, &tKonfiguraceSluzby::ZanikMinProdlevaMinut},
};

// Reads Config.ini; on failure writes the reason for the operator and gives nothing.
std::optional<tKonfiguraceSluzby> Konfigurace(const std::string& aSoubor, std::string& aChyba) {
  try {
    std::optional<tKonfiguraceSluzby> k = NactiKonfiguraciSluzby(aSoubor);
    if (!k)
      aChyba = Format("Konfigurační soubor %s neexistuje, databáze není nastavena", {aSoubor});
    return k;
  } catch (const std::exception& e) {
    aChyba = Format("Konfiguraci %0:s nelze načíst: %1:s", {aSoubor, e.what()});
    return std::nullopt;
  }
}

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

tStavDatabaze NactiStavDatabaze(const tKonfiguraceSluzby& aKonfigurace) {
  TIBDatabase databaze;
  IbConnect(&databaze, aKonfigurace.DatabaseServer, aKonfigurace.DatabaseName,
            aKonfigurace.DatabaseUser, aKonfigurace.DatabasePassword, aKonfigurace.DatabaseRole);
  std::unique_ptr<TIBTransaction> t = IbCreateTransaction(&databaze, true, false);
  t->SetActive(true);
  tStavDatabaze stav;
  stav.CasServeru = IbServerTime(*t);
  for (const char* zeme : kontrakt::kZeme) {
    bool isNull = false;
    const std::int32_t kod = IbSelectInteger(*t, Format(kontrakt::kZemeKod, {zeme}), isNull);
    // A Kod out of range is skipped by a run exactly like a missing row.
    const bool nalezena = !isNull && kontrakt::KodZemeVRozsahu(kod);
    stav.KodyZemi[stav.Seznamy.size() / 2] = isNull ? 0 : kod;
    for (const tDruh& d : kDruhy) {
      tStavSeznamu s{zeme, d.Druh, nalezena, 0, aKonfigurace.*d.Prodleva};
      if (nalezena)
        s.Posledni =
            IbSelectDateTime(*t, Format(kontrakt::kCasStazeni, {d.Kontrakt.SloupecStazeni, kod}));
      stav.Seznamy.push_back(s);
    }
  }
  IbCommit(*t);
  t.reset();
  databaze.SetConnected(false);
  return stav;
}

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
    const std::unique_ptr<tZamekBehu> zamek = ZamkniProDotaz(aKonfiguracniSoubor, aChyby);
    stav = NactiStavDatabaze(*k);
  } catch (const std::exception& e) {
    aChyby << Format("Stav stahování nelze zjistit: %s", {e.what()}) << '\n';
    return 1;
  }
  tSeznamCasu casy;
  casy.PridejZTextu(k->Time);
  const tDatumCas dalsi = casy.NajdiNejblizsiDatumACas();
  aVystup << "Databáze: " << k->DatabaseServer + k->DatabaseName << '\n'
          << "Čas serveru databáze: " << FormatDatumCas(stav.CasServeru) << '\n'
          << "Nejbližší zpracování podle rozvrhu: "
          << (dalsi > 0 ? FormatDatumCas(dalsi)
                        : std::string("při každém průchodu (rozvrh je prázdný)"))
          << '\n';
  for (std::size_t i = 0; i < 2; ++i) {
    VypisZemi(&stav.Seznamy[2 * i], stav.KodyZemi[i], stav.CasServeru, aVystup);
  }
  const tVysledekKontroly v = VyhodnotSeznamy(stav.Seznamy, stav.CasServeru, aHranice);
  aVystup << "Monitorování: " << v.Radek.substr(0, v.Radek.find(" |")) << '\n';
  if (!aVystup.good()) return 1;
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
      const std::unique_ptr<tZamekBehu> zamek = ZamkniProDotaz(aKonfiguracniSoubor, zpravy);
      const tStavDatabaze stav = NactiStavDatabaze(*k);
      v = VyhodnotSeznamy(stav.Seznamy, stav.CasServeru, aHranice);
    } catch (const std::exception& e) {
      v = NeznamyStav(Format("Stav stahování nelze zjistit: %s", {e.what()}));
    }
  }
  aVystup << v.Radek << '\n';
  return static_cast<int>(v.Stav);
}

}  // namespace vendrel
