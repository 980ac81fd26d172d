#include "service/StavStazeni.h"

#include <memory>
#include <optional>

#include "common/Format.h"
#include "db/IBDatabase.h"
#include "db/IBSupp.h"
#include "db/IBTransaction.h"
#include "db/Kontrakt.h"
#include "service/KonfiguraceSluzby.h"
#include "service/SeznamCasu.h"

namespace vendrel {
namespace {

// The minimum interval of a kind.
std::int32_t Prodleva(const tKonfiguraceSluzby& k, const kontrakt::tDruh& aDruh) {
  return &aDruh == &kontrakt::kAktivniSubjekty ? k.DataMinProdlevaMinut : k.ZanikMinProdlevaMinut;
}

void VypisZeme(TIBTransaction& t, const tKonfiguraceSluzby& k, const char* aZeme,
               tDatumCas aCasServeru, std::ostream& aVystup) {
  bool isNull = false;
  const std::int32_t kod = IbSelectInteger(t, Format(kontrakt::kZemeKod, {aZeme}), isNull);
  if (isNull || kod <= 0) {
    aVystup << Format("%s: v tabulce Zeme není, import země se přeskakuje", {aZeme}) << '\n';
    return;
  }
  if (!kontrakt::KodZemeVRozsahu(kod)) {
    aVystup << Format("%0:s: Kod %1:d není v rozsahu %2:d až %3:d",
                      {aZeme, kod, kontrakt::kMinKodZeme, kontrakt::kMaxKodZeme})
            << '\n';
    return;
  }
  aVystup << Format("%0:s (Kod %1:d):", {aZeme, kod}) << '\n';
  for (const kontrakt::tDruh* druh : kontrakt::kDruhy) {
    const tDatumCas naposledy =
        IbSelectDateTime(t, Format(kontrakt::kCasStazeni, {druh->SloupecStazeni, kod}));
    if (naposledy == 0) {
      aVystup << Format("  %s: dosud nestaženo; na řadě při nejbližším zpracování", {druh->Popis})
              << '\n';
      continue;
    }
    // The due test of an import run: the server's clock against the last download plus the
    // minimum interval.
    const std::int32_t prodleva = Prodleva(k, *druh);
    aVystup << Format("  %0:s: naposledy staženo %1:s; na řadě od %2:s%3:s",
                      {druh->Popis, FormatDatumCas(naposledy),
                       FormatDatumCas(kontrakt::NaRadeOd(naposledy, prodleva)),
                       kontrakt::JeNaRade(naposledy, prodleva, aCasServeru)
                           ? " (již nyní, při nejbližším zpracování)"
                           : ""})
            << '\n';
  }
}

}  // namespace

int VypisStavStazeni(const std::string& aKonfiguracniSoubor, std::ostream& aVystup,
                     std::ostream& aChyby) {
  std::optional<tKonfiguraceSluzby> k;
  try {
    k = NactiKonfiguraciSluzby(aKonfiguracniSoubor);
  } catch (const std::exception& e) {
    aChyby << Format("Konfiguraci %0:s nelze načíst: %1:s", {aKonfiguracniSoubor, e.what()})
           << '\n';
    return 1;
  }
  if (!k) {
    aChyby << Format("Konfigurační soubor %s neexistuje, databáze není nastavena",
                     {aKonfiguracniSoubor})
           << '\n';
    return 1;
  }
  try {
    TIBDatabase databaze;
    IbConnect(&databaze, k->DatabaseServer, k->DatabaseName, k->DatabaseUser, k->DatabasePassword,
              k->DatabaseRole);
    std::unique_ptr<TIBTransaction> t = IbCreateTransaction(&databaze, true, false);
    t->SetActive(true);
    const tDatumCas casServeru = IbServerTime(*t);
    tSeznamCasu casy;
    casy.PridejZTextu(k->Time);
    const tDatumCas dalsi = casy.NajdiNejblizsiDatumACas();

    aVystup << "Databáze: " << k->DatabaseServer + k->DatabaseName << '\n'
            << "Čas serveru databáze: " << FormatDatumCas(casServeru) << '\n'
            << "Nejbližší zpracování podle rozvrhu: "
            << (dalsi > 0 ? FormatDatumCas(dalsi)
                          : std::string("při každém průchodu (rozvrh je prázdný)"))
            << '\n';
    for (const char* zeme : kontrakt::kZeme) VypisZeme(*t, *k, zeme, casServeru, aVystup);
    IbCommit(*t);
    t.reset();
    databaze.SetConnected(false);
  } catch (const std::exception& e) {
    aChyby << Format("Stav stahování nelze zjistit: %s", {e.what()}) << '\n';
    return 1;
  }
  return aVystup.good() ? 0 : 1;
}

}  // namespace vendrel
