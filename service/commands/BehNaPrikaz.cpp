/*
 * Builds and runs a worker for one operator-started run. It notes a missing configuration file,
 * echoes the worker's output to aVystup, lets aNastav adjust the worker, prepares the run and
 * hands over to aBeh. Every exception ends as a message on aChyby and status 1.
 */
#include "service/BehNaPrikaz.h"

#include <exception>
#include <filesystem>

#include "common/Format.h"
#include "service/OdberatCreditCheckThread.h"

namespace vendrel {

int BehNaPrikaz(const std::string& aKonfiguracniSoubor, std::ostream& aVystup, std::ostream& aChyby,
                bool aSouborProtokolu,
                const std::function<void(tOdberatCreditCheckThread&)>& aNastav,
                const std::function<int(tOdberatCreditCheckThread&)>& aBeh) {
  try {
    std::error_code chyba;
    // The error_code overload keeps an unreadable path from throwing here, and the run still goes
    // on with default settings.
    if (!std::filesystem::exists(aKonfiguracniSoubor, chyba)) {
      aChyby << Format("Soubor %s neexistuje; běh použije výchozí nastavení.",
                       {aKonfiguracniSoubor})
             << std::endl;
    }
    tOdberatCreditCheckThread pracovnik(aKonfiguracniSoubor);
    pracovnik.NastavOzvenu(&aVystup);
    aNastav(pracovnik);
    try {
      // A preparation failure gets its own message naming the configuration file, instead of the
      // bare text of the outer handlers.
      pracovnik.PripravJedenBeh(aSouborProtokolu);
    } catch (const std::exception& e) {
      aChyby << Format("Konfiguraci %0:s nelze načíst: %1:s", {aKonfiguracniSoubor, e.what()})
             << std::endl;
      return 1;
    }
    return aBeh(pracovnik);
  } catch (const std::exception& e) {
    aChyby << e.what() << std::endl;
    return 1;
  } catch (...) {
    aChyby << "Neznámá chyba" << std::endl;
    return 1;
  }
}

bool ProvedBehNaPrikaz(tOdberatCreditCheckThread& aPracovnik, std::ostream& aChyby) {
  return aPracovnik.ProvedJedenBeh([&aChyby] {
    aChyby << "Služba právě provádí import; čeká se na jeho dokončení..." << std::endl;
  });
}

}  // namespace vendrel
