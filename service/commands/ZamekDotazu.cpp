/*
 * Takes the run lock for a query, first without waiting and then, only if another process holds
 * it, after announcing the wait on aZpravy.
 */
#include "service/ZamekDotazu.h"

#include "common/Chyba.h"
#include "common/Format.h"

namespace vendrel {

std::unique_ptr<tZamekBehu> ZamkniProDotaz(const std::string& aKonfiguracniSoubor,
                                           std::ostream& aZpravy,
                                           std::chrono::milliseconds aLimit) {
  auto zamek = std::make_unique<tZamekBehu>(aKonfiguracniSoubor);
  if (zamek->ZkusZamknout()) return zamek;
  // This is truncated to whole seconds for the message, so 1500 ms prints as 1.
  const int sekund =
      static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(aLimit).count());
  aZpravy << Format(
                 "Služba právě provádí import (zámek běhu drží %0:s); čeká se nejvýše %1:d s "
                 "na jeho dokončení...",
                 {zamek->PopisDrzitele(), sekund})
          << std::endl;
  // The cancel callback always answers false, so only aLimit ends the wait.
  if (zamek->Zamkni([] { return false; }, aLimit) == tZamekBehu::tVysledek::Zamceno) {
    return zamek;
  }
  throw tChyba(
      Format("Import stále běží (zámek běhu %0:s drží %1:s); databáze se během importu nečte, "
             "zopakujte to po jeho dokončení.",
             {zamek->Soubor(), zamek->PopisDrzitele()}));
}

}  // namespace vendrel
