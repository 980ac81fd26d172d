/*
 * Decides whether an import unit must stop, because too many staging rows were refused or because
 * the register would shrink too much, and writes the protocol lines for it. VelikostRegistru turns
 * the procedure's counts into register sizes before and after the import. ChybaZapisu and
 * ZmenseniNadMez compare shares with a percent limit using integer multiplication, not division.
 * TextOdmitnuti and TextObejiti word a shrink that was found, and Procenta gives the share they
 * show.
 */
#include "import/Pojistky.h"

#include <algorithm>
#include <cstdio>

#include "common/Format.h"

namespace vendrel {
namespace {

// aCast of aCelek in percent with one decimal and a decimal comma, e.g. "66,7".
std::string Procenta(std::int64_t aCast, std::int64_t aCelek) {
  // Rounds half up to tenths of a percent: 2 of 3 gives (2000 + 1) / 3 = 667, printed "66,7"; a
  // zero whole gives "0,0".
  const std::int64_t promile = aCelek > 0 ? (aCast * 1000 + aCelek / 2) / aCelek : 0;
  char text[32];
  std::snprintf(text, sizeof text, "%lld,%lld", static_cast<long long>(promile / 10),
                static_cast<long long>(promile % 10));
  return text;
}

}  // namespace

tVelikostRegistru VelikostRegistru(const tPoctyImportu& aPocty) {
  // Negative counts are read as zero; before = deleted + kept, after = kept + added.
  const std::int64_t smazano = std::max(aPocty.Smazano, 0);
  const std::int64_t ponechano = std::max(aPocty.Ponechano, 0);
  const std::int64_t pridano = std::max(aPocty.Pridano, 0);
  return {smazano + ponechano, ponechano + pridano};
}

std::optional<std::string> ChybaZapisu(const tVysledekZapisu& aZapis, std::int32_t aMaxProcent) {
  if (aZapis.Chyb <= 0) return std::nullopt;
  if (aZapis.Zapsano <= 0) {
    return Format(
        "Do dočasné tabulky nebyla zapsána žádná položka (počet chyb: %d); import se neprovede.",
        {aZapis.Chyb});
  }
  const std::int64_t celkem = static_cast<std::int64_t>(aZapis.Zapsano) + aZapis.Chyb;
  // 1 failure in 100 rows at 1 % passes (100 <= 100); 2 in 101 is refused (200 > 101).
  if (static_cast<std::int64_t>(aZapis.Chyb) * 100 <= celkem * aMaxProcent) return std::nullopt;
  return Format(
      "Příliš mnoho chybných položek: %0:d z %1:d (%2:s %%), povoleno nejvýše %3:d %% "
      "(MaxFailedRowsPercent); import se neprovede.",
      {aZapis.Chyb, celkem, Procenta(aZapis.Chyb, celkem), aMaxProcent});
}

std::optional<tZmenseni> ZmenseniNadMez(const tPoctyImportu& aPocty, std::int32_t aMaxProcent) {
  // A limit of 100 or more turns the guard off.
  if (aMaxProcent >= 100) return std::nullopt;
  const tVelikostRegistru v = VelikostRegistru(aPocty);
  if (v.Pred <= 0 || v.Po >= v.Pred) return std::nullopt;
  // With 1000 rows before and 890 after at 10 %: 110 * 100 = 11000 > 10000, so the shrink is
  // reported; a negative limit counts as 0.
  if ((v.Pred - v.Po) * 100 <= v.Pred * std::max(aMaxProcent, 0)) return std::nullopt;
  return tZmenseni{v, aMaxProcent};
}

std::string TextOdmitnuti(const tZmenseni& aZmenseni) {
  const tVelikostRegistru& v = aZmenseni.Velikost;
  return Format(
      "Import odmítnut pojistkou proti hromadnému mazání: registr by se zmenšil z %0:d na %1:d "
      "záznamů (o %2:s %%), povoleno nejvýše %3:d %% (MaxShrinkPercent). Je-li seznam v pořádku, "
      "naimportujte jej jednou příkazem /RUN /FORCE.",
      {v.Pred, v.Po, Procenta(v.Pred - v.Po, v.Pred), aZmenseni.MezProcent});
}

std::string TextObejiti(const tZmenseni& aZmenseni) {
  const tVelikostRegistru& v = aZmenseni.Velikost;
  return Format(
      "- pojistka proti hromadnému mazání obejita (/FORCE): registr se zmenšil z %0:d na %1:d "
      "záznamů (o %2:s %%), povoleno nejvýše %3:d %% (MaxShrinkPercent)",
      {v.Pred, v.Po, Procenta(v.Pred - v.Po, v.Pred), aZmenseni.MezProcent});
}

}  // namespace vendrel
