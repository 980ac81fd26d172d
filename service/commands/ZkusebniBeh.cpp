#include "service/ZkusebniBeh.h"

#include <exception>
#include <filesystem>
#include <iterator>
#include <vector>

#include "common/Format.h"
#include "service/OdberatCreditCheckThread.h"

namespace vendrel {

std::string TextNahledu(const tNahledJednotky& aNahled) {
  std::string t = aNahled.Zeme + " " + aNahled.Popis + ":";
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
  for (std::size_t i = 0; (i = duvod.find("\r\n", i)) != std::string::npos; i += 3) {
    duvod.replace(i, 2, "\n  ");
  }
  t += ": SELŽE\n  " + duvod + "\n";
  return t;
}

int ZkusebniBeh(const std::string& aKonfiguracniSoubor, std::ostream& aVystup, std::ostream& aChyby,
                bool aVynutit) {
  try {
    std::error_code chyba;
    if (!std::filesystem::exists(aKonfiguracniSoubor, chyba)) {
      aChyby << Format("Soubor %s neexistuje; běh použije výchozí nastavení.",
                       {aKonfiguracniSoubor})
             << std::endl;
    }
    tOdberatCreditCheckThread pracovnik(aKonfiguracniSoubor);
    pracovnik.NastavOzvenu(&aVystup);
    std::vector<tNahledJednotky> jednotky;
    tRezimBehu rezim;
    rezim.Vynutit = aVynutit;
    rezim.Nanecisto = true;
    pracovnik.NastavRezim(
        rezim, [&jednotky](const tNahledJednotky& aNahled) { jednotky.push_back(aNahled); });
    try {
      pracovnik.PripravJedenBeh(false);
    } catch (const std::exception& e) {
      aChyby << Format("Konfiguraci %0:s nelze načíst: %1:s", {aKonfiguracniSoubor, e.what()})
             << std::endl;
      return 1;
    }
    aVystup << "Zkušební běh: každý seznam se stáhne a naimportuje a import se vrátí zpět; "
               "nic se neuloží, soubor protokolu se nemění."
            << std::endl;
    const bool dokonceno = pracovnik.ProvedJedenBeh([&aChyby] {
      aChyby << "Služba právě provádí import; čeká se na jeho dokončení..." << std::endl;
    });
    if (!dokonceno) return 1;
    aVystup << "\nVýsledek zkušebního běhu (nic nebylo uloženo):\n";
    bool vse = jednotky.size() == 2 * std::size(kontrakt::kZeme);
    for (const tNahledJednotky& j : jednotky) {
      aVystup << TextNahledu(j);
      vse = vse && j.Chyba.empty();
    }
    aVystup << (vse ? "Všechny seznamy by se naimportovaly.\n"
                    : "Některý seznam by se nenaimportoval.\n")
            << std::flush;
    return vse && aVystup.good() ? 0 : 1;
  } catch (const std::exception& e) {
    aChyby << e.what() << std::endl;
    return 1;
  } catch (...) {
    aChyby << "Neznámá chyba" << std::endl;
    return 1;
  }
}

}  // namespace vendrel
