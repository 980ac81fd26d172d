/*
 * Evaluates the stored list states into a single monitoring-plugin line and a status.
 * ZpozdeniHodin measures how late a list is by subtracting its minimum interval from the age of
 * its last download. VyhodnotSeznamy classifies each list, keeps the worst status, joins the
 * problem texts and adds one performance-data item per list. NeznamyStav builds the UNKNOWN line
 * used when no state could be read.
 */
#include "monitor/Nagios.h"

#include <cstdio>

namespace vendrel {
namespace {

const char* NazevStavu(tStavKontroly aStav) {
  switch (aStav) {
    case tStavKontroly::Ok:
      return "OK";
    case tStavKontroly::Varovani:
      return "WARNING";
    case tStavKontroly::Kriticky:
      return "CRITICAL";
    case tStavKontroly::Neznamy:
      return "UNKNOWN";
  }
  return "UNKNOWN";
}

std::string Hodiny(double aHodin) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", aHodin);
  return text;
}

std::string Cislo(double aHodnota) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", aHodnota);
  return text;
}

// The plugin line: "|" separates the text from the performance data, so it must not occur in
// the text; a reason from outside may hold anything, also line breaks.
std::string BezOddelovacu(std::string_view aText) {
  std::string s;
  for (const char c : aText) s += (c == '|' || c == '\n' || c == '\r') ? ' ' : c;
  return s;
}

}  // namespace

std::optional<double> ZpozdeniHodin(const tStavSeznamu& aSeznam, tDatumCas aServer) {
  // Example: a list last downloaded 30 h ago with a ProdlevaMinut of 600 is 30 − 10 = 20 h late.
  // That is below the default warning bound of 24, so the list is OK.
  if (!aSeznam.ZemeNalezena || aSeznam.Posledni == 0) return std::nullopt;
  const double stariHodin =
      static_cast<double>(NaMilisekundy(aServer) - NaMilisekundy(aSeznam.Posledni)) / 3'600'000.0;
  return stariHodin - aSeznam.ProdlevaMinut / 60.0;
}

tVysledekKontroly VyhodnotSeznamy(const std::vector<tStavSeznamu>& aSeznamy, tDatumCas aServer,
                                  const tHraniceZpozdeni& aHranice) {
  tStavKontroly stav = tStavKontroly::Ok;
  std::string problemy, vykon;
  for (const tStavSeznamu& s : aSeznamy) {
    const std::string kde = s.Zeme + " " + NazevDruhu(s.Druh);
    const std::string stitek =
        s.Zeme + (s.Druh == tDruhSeznamu::Aktivni ? "_active" : "_defunct") + "_age_hours";
    const std::optional<double> zpozdeni = ZpozdeniHodin(s, aServer);
    tStavKontroly tento = tStavKontroly::Ok;
    std::string popis;
    if (!s.ZemeNalezena) {
      tento = tStavKontroly::Kriticky;
      popis = kde + ": země nenalezena v tabulce Zeme";
    } else if (!zpozdeni) {
      tento = tStavKontroly::Kriticky;
      popis = kde + ": dosud nestaženo";
    } else if (*zpozdeni > aHranice.KritickeHodin || *zpozdeni > aHranice.VarovaniHodin) {
      tento =
          *zpozdeni > aHranice.KritickeHodin ? tStavKontroly::Kriticky : tStavKontroly::Varovani;
      popis = kde + ": zpožděno o " + Hodiny(*zpozdeni) + " h";
    }
    // The enum values rise from Ok to Neznamy, so this comparison keeps the worst status seen
    // across all the lists.
    if (tento > stav) stav = tento;
    if (!popis.empty()) problemy += (problemy.empty() ? "" : "; ") + popis;

    const double prodlevaHodin = s.ProdlevaMinut / 60.0;
    vykon += " " + stitek + "=";
    // The performance value is the list's age in hours, which is its lateness plus its interval,
    // or "U" when unknown. The warning and critical fields are moved by the same interval, so they
    // apply to the age. Example item: "CZ_active_age_hours=30.00;34.00;82.00;0".
    vykon += zpozdeni ? Cislo(*zpozdeni + prodlevaHodin) : std::string("U");
    vykon += ";" + Cislo(prodlevaHodin + aHranice.VarovaniHodin) + ";" +
             Cislo(prodlevaHodin + aHranice.KritickeHodin) + ";0";
  }
  // The list count appears only when no list has a problem. Otherwise the problems are joined with
  // "; " and stripped of separators, because they could contain a "|" character.
  std::string text = problemy.empty() ? std::to_string(aSeznamy.size()) + " seznamy aktuální"
                                      : BezOddelovacu(problemy);
  return {stav, std::string("CREDITCHECK ") + NazevStavu(stav) + " - " + text + " |" + vykon};
}

tVysledekKontroly NeznamyStav(std::string_view aDuvod) {
  return {tStavKontroly::Neznamy, "CREDITCHECK UNKNOWN - " + BezOddelovacu(aDuvod)};
}

}  // namespace vendrel
