/*
 * Turns an import run's progress and results into operator texts: STATUS= lines while idle or
 * running, and a journal record when a unit ends. Units count as failed only when their result is
 * Chyba or ZemeNenalezena. tSledovaniBehu is the run's observer. ZacatekFaze and PrubehZapisu send
 * progress texts through Odesli, which records when it last sent one so that staging progress is
 * limited to one text per second. KonecJednotky stores each unit and logs it. Konec stamps the end
 * time, logs any failure of the whole run, and returns the collected result.
 */
#include "monitor/VysledekBehu.h"

#include <algorithm>
#include <cstdio>

#include "common/Format.h"

namespace vendrel {
namespace {

// The first line of a message, at most about 200 bytes (cut at a character boundary): a
// STATUS= line is one line, and a server error can run to several.
std::string PrvniRadek(std::string_view aText) {
  // When there is no line break, find returns npos and the whole text is kept.
  std::string_view r = aText.substr(0, aText.find('\n'));
  if (!r.empty() && r.back() == '\r') r.remove_suffix(1);
  if (r.size() <= 200) return std::string(r);
  std::size_t n = 200;
  while (n > 0 && (static_cast<unsigned char>(r[n]) & 0xC0) == 0x80) --n;
  return std::string(r.substr(0, n)) + "…";
}

const char* TextFaze(tFazeJednotky aFaze) {
  switch (aFaze) {
    case tFazeJednotky::Stahovani:
      return "stahování ze serveru CreditCheck";
    case tFazeJednotky::Rozbalovani:
      return "rozbalování";
    case tFazeJednotky::Nacitani:
      return "načítání položek";
    case tFazeJednotky::Zapis:
      return "zápis do dočasné tabulky";
    case tFazeJednotky::Import:
      return "import z dočasné tabulky";
  }
  return "";
}

}  // namespace

bool Selhala(const tJednotkaBehu& aJednotka) {
  return aJednotka.Vysledek == tVysledekJednotky::Chyba ||
         aJednotka.Vysledek == tVysledekJednotky::ZemeNenalezena;
}

int tVysledekBehu::PocetSelhanych() const {
  return static_cast<int>(std::count_if(Jednotky.begin(), Jednotky.end(), Selhala));
}

std::string KratkyDatumCas(tDatumCas aCas) {
  const tRozlozenyCas c = DecodeDateTime(aCas);
  char text[32];
  std::snprintf(text, sizeof text, "%d.%d. %02d:%02d", c.Den, c.Mesic, c.Hodina, c.Minuta);
  return text;
}

std::string TextNecinnosti(const std::optional<tVysledekBehu>& aPosledni, tDatumCas aDalsi) {
  std::string text;
  if (!aPosledni) {
    text = "Dosud žádný běh";
  } else {
    text = "Poslední běh " + KratkyDatumCas(aPosledni->Zacatek) + ": ";
    if (aPosledni->ChybaBehu) {
      text += "selhal (" + PrvniRadek(*aPosledni->ChybaBehu) + ")";
    } else {
      // The failures are subtracted from the fixed unit count, so one failed unit gives "3/4
      // seznamy v pořádku".
      const int vPoradku = kJednotekBehu - aPosledni->PocetSelhanych();
      text += Format("%d/%d seznamy v pořádku", {vPoradku, kJednotekBehu});
      std::string selhane;
      for (const tJednotkaBehu& j : aPosledni->Jednotky) {
        if (!Selhala(j)) continue;
        if (!selhane.empty()) selhane += ", ";
        selhane += j.Zeme + " " + NazevDruhu(j.Druh) + ": " +
                   (j.Vysledek == tVysledekJednotky::Chyba ? "chyba" : "země nenalezena");
      }
      if (!selhane.empty()) text += " (" + selhane + ")";
    }
  }
  // A planned start greater than 0 is shown as a date. The -1 that an empty schedule gives is
  // shown as "every pass" instead.
  text += aDalsi > 0 ? "; další " + KratkyDatumCas(aDalsi)
                     : std::string("; další při každém průchodu (rozvrh je prázdný)");
  return text;
}

std::string TextPrubehu(std::string_view aZeme, tDruhSeznamu aDruh, tFazeJednotky aFaze,
                        std::int64_t aZapsano, std::int64_t aCelkem) {
  std::string text =
      Format("Import: %0:s %1:s, %2:s", {std::string(aZeme), NazevDruhu(aDruh), TextFaze(aFaze)});
  // The counts are added only in the staging phase and only when both are given, because the
  // defaults of -1 mean unknown.
  if (aFaze == tFazeJednotky::Zapis && aZapsano >= 0 && aCelkem >= 0) {
    text += Format(" %0:d/%1:d", {aZapsano, aCelkem});
  }
  return text;
}

std::optional<std::pair<tPriorita, std::string>> ZaznamKonceJednotky(
    const tJednotkaBehu& aJednotka) {
  const std::string kde = aJednotka.Zeme + " " + PopisDruhu(aJednotka.Druh);
  switch (aJednotka.Vysledek) {
    case tVysledekJednotky::NeniTreba:
      return std::nullopt;
    case tVysledekJednotky::Uspech:
      return std::pair{tPriorita::Informace,
                       Format("%0:s: import dokončen, zapsáno %1:d položek, chyb %2:d",
                              {kde, aJednotka.Zapsano, aJednotka.Chyb})};
    case tVysledekJednotky::Chyba:
      return std::pair{tPriorita::Chyba,
                       Format("%0:s: import selhal: %1:s", {kde, aJednotka.Zprava})};
    case tVysledekJednotky::ZemeNenalezena:
      return std::pair{tPriorita::Chyba,
                       Format("%0:s: import nelze provést: %1:s", {kde, aJednotka.Zprava})};
  }
  return std::nullopt;
}

void tSledovaniBehu::Odesli(const std::string& aText) noexcept {
  try {
    // The time is recorded even when no sender is set, so the one-second limit still applies.
    fPosledniMs = NaMilisekundy(fHodiny.Ted());
    if (fOdesli) fOdesli(aText);
  } catch (...) {
    // A status text is not worth failing a run for.
  }
}

void tSledovaniBehu::ZacatekFaze(std::string_view aZeme, tDruhSeznamu aDruh,
                                 tFazeJednotky aFaze) noexcept {
  try {
    fZeme = aZeme;
    fDruh = aDruh;
    Odesli(TextPrubehu(aZeme, aDruh, aFaze));
  } catch (...) {
  }
}

void tSledovaniBehu::PrubehZapisu(std::int64_t aZapsano, std::int64_t aCelkem) noexcept {
  try {
    // Skips a progress text if less than 1000 ms have passed since the last one. Because a phase
    // start also goes through Odesli, a progress call within a second of that start is dropped.
    // The initial -1 lets the first text through.
    if (fPosledniMs >= 0 && NaMilisekundy(fHodiny.Ted()) - fPosledniMs < 1000) return;
    Odesli(TextPrubehu(fZeme, fDruh, tFazeJednotky::Zapis, aZapsano, aCelkem));
  } catch (...) {
  }
}

void tSledovaniBehu::KonecJednotky(const tJednotkaBehu& aJednotka) noexcept {
  try {
    // Units are appended in the order they end, which keeps Jednotky in run order.
    fVysledek.Jednotky.push_back(aJednotka);
    if (auto z = ZaznamKonceJednotky(aJednotka)) ZapisDoZurnalu(z->first, z->second);
  } catch (...) {
  }
}

// Unlike the observer methods, this one can throw. It returns a copy of the collected result.
tVysledekBehu tSledovaniBehu::Konec(std::optional<std::string> aChybaBehu) {
  fVysledek.Konec = fHodiny.Ted();
  fVysledek.ChybaBehu = std::move(aChybaBehu);
  if (fVysledek.ChybaBehu) {
    ZapisDoZurnalu(tPriorita::Chyba, "Běh importu selhal: " + *fVysledek.ChybaBehu);
  }
  return fVysledek;
}

}  // namespace vendrel
