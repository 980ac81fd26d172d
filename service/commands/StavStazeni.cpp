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
#include "service/ZamekDotazu.h"

namespace vendrel {
namespace {

struct tDruh {
  const char* Popis;
  const char* Sloupec;
  std::int32_t tKonfiguraceSluzby::*Prodleva;
};

const tDruh kDruhy[] = {
    {"aktivní subjekty", kontrakt::kSloupecStazeniDat, &tKonfiguraceSluzby::DataMinProdlevaMinut},
    {"zaniklé subjekty", kontrakt::kSloupecStazeniZaniklych,
     &tKonfiguraceSluzby::ZanikMinProdlevaMinut},
};

void VypisZeme(TIBTransaction& t, const tKonfiguraceSluzby& k, const char* aZeme,
               tDatumCas aCasServeru, std::ostream& aVystup) {
  bool isNull = false;
  const std::int32_t kod = IbSelectInteger(t, Format(kontrakt::kZemeKod, {aZeme}), isNull);
  if (isNull || kod <= 0) {
    aVystup << Format("%s: v tabulce Zeme není, import země se přeskakuje", {aZeme}) << '\n';
    return;
  }
  if (kod > 32767) {
    aVystup << Format("%0:s: Kod %1:d není v rozsahu 1 až 32767", {aZeme, kod}) << '\n';
    return;
  }
  aVystup << Format("%0:s (Kod %1:d):", {aZeme, kod}) << '\n';
  for (const auto& druh : kDruhy) {
    const tDatumCas naposledy =
        IbSelectDateTime(t, Format(kontrakt::kCasStazeni, {druh.Sloupec, kod}));
    if (naposledy == 0) {
      aVystup << Format("  %s: dosud nestaženo; na řadě při nejbližším zpracování", {druh.Popis})
              << '\n';
      continue;
    }
    // The due test of an import run: the server's clock against the last download plus the
    // minimum interval.
    const tDatumCas naRade = naposledy + (k.*druh.Prodleva) / 1440.0;
    aVystup << Format("  %0:s: naposledy staženo %1:s; na řadě od %2:s%3:s",
                      {druh.Popis, FormatDatumCas(naposledy), FormatDatumCas(naRade),
                       aCasServeru >= naRade ? " (již nyní, při nejbližším zpracování)" : ""})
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
    const std::unique_ptr<tZamekBehu> zamek = ZamkniProDotaz(aKonfiguracniSoubor, aChyby);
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
    for (const char* zeme : {"CZ", "SK"}) VypisZeme(*t, *k, zeme, casServeru, aVystup);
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
