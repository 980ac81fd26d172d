/*
 * Runs the import once in dry-run mode and prints a preview per unit. ZkusebniBeh sets the
 * worker's mode and collects each tNahledJednotky that it reports. After the run it prints every
 * preview through TextNahledu. A missing unit or any error gives 1.
 */
#include "service/ZkusebniBeh.h"

#include <iterator>
#include <vector>

#include "common/Format.h"
#include "service/BehNaPrikaz.h"
#include "service/OdberatCreditCheckThread.h"

namespace vendrel {

std::string TextNahledu(const tNahledJednotky& aNahled) {
  std::string t = aNahled.Zeme + " " + aNahled.Popis + ":";
  // A negative Polozek means no item count, so the due and items part is left out.
  if (aNahled.Polozek >= 0) {
    t += Format(" na řadě %0:s, položek %1:d", {aNahled.NaRade ? "ano" : "ne", aNahled.Polozek});
  }
  if (aNahled.ZapisDokoncen) {
    t += Format(", zapsáno %0:d, chyb %1:d", {aNahled.Zapis.Zapsano, aNahled.Zapis.Chyb});
  }
  if (aNahled.Pocty) {
    const tPoctyImportu& p = *aNahled.Pocty;
    const tVelikostRegistru v = VelikostRegistru(p);
    t += Format(", smazáno %0:d, ponecháno %1:d, nových %2:d, registr %3:d -> %4:d",
                {p.Smazano, p.Ponechano, p.Pridano, v.Pred, v.Po});
    t += aNahled.ZastavenoPojistkou ? ", pojistka import zastaví"
         : aNahled.PojistkaObejita  ? ", pojistka obejita (/FORCE)"
                                    : ", pojistka nezasáhne";
  }
  if (aNahled.Chyba.empty()) return t + ": proběhne\n";
  // A database error has a line per status entry.
  std::string duvod = aNahled.Chyba;
  // Each CR LF becomes "\n  ", which is three characters, so the search resumes past the inserted
  // text; "a\r\nb" becomes "a\n  b".
  for (std::size_t i = 0; (i = duvod.find("\r\n", i)) != std::string::npos; i += 3) {
    duvod.replace(i, 2, "\n  ");
  }
  t += ": SELŽE\n  " + duvod + "\n";
  return t;
}

int ZkusebniBeh(const std::string& aKonfiguracniSoubor, std::ostream& aVystup, std::ostream& aChyby,
                bool aVynutit) {
  std::vector<tNahledJednotky> jednotky;
  return BehNaPrikaz(
      aKonfiguracniSoubor, aVystup, aChyby, false,
      [aVynutit, &jednotky](tOdberatCreditCheckThread& aPracovnik) {
        tRezimBehu rezim;
        rezim.Vynutit = aVynutit;
        rezim.Nanecisto = true;
        aPracovnik.NastavRezim(
            rezim, [&jednotky](const tNahledJednotky& aNahled) { jednotky.push_back(aNahled); });
      },
      [&](tOdberatCreditCheckThread& aPracovnik) {
        aVystup << "Zkušební běh: každý seznam se stáhne a naimportuje a import se vrátí zpět; "
                   "nic se neuloží, soubor protokolu se nemění."
                << std::endl;
        const bool dokonceno = ProvedBehNaPrikaz(aPracovnik, aChyby);
        // An unfinished run returns 1 without printing the summary.
        if (!dokonceno) return 1;
        aVystup << "\nVýsledek zkušebního běhu (nic nebylo uloženo):\n";
        // Two units per country are expected, so a country that produced no previews makes the
        // result 1.
        bool vse = jednotky.size() == 2 * std::size(kontrakt::kZeme);
        for (const tNahledJednotky& j : jednotky) {
          aVystup << TextNahledu(j);
          vse = vse && j.Chyba.empty();
        }
        aVystup << (vse ? "Všechny seznamy by se naimportovaly.\n"
                        : "Některý seznam by se nenaimportoval.\n")
                << std::flush;
        return vse && aVystup.good() ? 0 : 1;
      });
}

}  // namespace vendrel
