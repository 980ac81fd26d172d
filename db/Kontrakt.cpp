/*
 * Derives the checked tables, the required rights and the updated columns from kDruhy, so a new
 * data kind added there extends all three. Also computes due times in whole milliseconds.
 */
#include "db/Kontrakt.h"

namespace vendrel::kontrakt {

namespace {
constexpr const char* kTabulkaZeme = "Zeme";
constexpr const char* kTabulkaInfo = "CreditCheckInfo";
}  // namespace

std::vector<tTabulka> Tabulky() {
  std::vector<tTabulka> t = {
      {kTabulkaZeme, {"Kod", "IsoZkratka"}, {}},
      {kTabulkaInfo, AktualizovaneSloupce(), {kSloupecStazeniDat, kSloupecStazeniZaniklych}},
  };
  // Each staging table must have Zeme, Kod and the kind's own item fields.
  for (const tDruh* druh : kDruhy) {
    tTabulka staging{druh->TabulkaStaging, {"Zeme", "Kod"}, {}};
    for (const tPoleStagingu& p : druh->Pole) staging.Sloupce.emplace_back(p.Nazev);
    t.push_back(std::move(staging));
  }
  return t;
}

std::vector<tPravo> PotrebnaPrava() {
  std::vector<tPravo> p = {{kTabulkaZeme, false, "S"}, {kTabulkaInfo, false, "SIU"}};
  for (const tDruh* druh : kDruhy) p.push_back({druh->TabulkaStaging, false, "I"});
  for (const tDruh* druh : kDruhy) p.push_back({druh->Procedura, true, "X"});
  return p;
}

std::vector<std::string> AktualizovaneSloupce() {
  std::vector<std::string> s = {"Zeme"};
  for (const tDruh* druh : kDruhy) s.emplace_back(druh->SloupecStazeni);
  return s;
}

bool JeNaRade(tDatumCas aPosledni, std::int32_t aProdlevaMinut, tDatumCas aCasServeru) {
  if (aPosledni == 0) return true;
  // The interval is widened to 64 bits before multiplying: 1440 minutes adds 86,400,000 ms without
  // overflow.
  return NaMilisekundy(aCasServeru) >=
         NaMilisekundy(aPosledni) + static_cast<std::int64_t>(aProdlevaMinut) * 60'000;
}

tDatumCas NaRadeOd(tDatumCas aPosledni, std::int32_t aProdlevaMinut) {
  return ZMilisekund(NaMilisekundy(aPosledni) + static_cast<std::int64_t>(aProdlevaMinut) * 60'000);
}

}  // namespace vendrel::kontrakt
