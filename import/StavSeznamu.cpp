/*
 * Collects the database server's time and, for each country and list kind, the country's code,
 * whether it can be imported, the minimum interval and the last download time, all through one
 * connection and one transaction that are closed before returning.
 */
#include "import/StavSeznamu.h"

#include <memory>

#include "common/Format.h"
#include "db/IBDatabase.h"
#include "db/IBSupp.h"
#include "db/IBTransaction.h"
#include "db/Kontrakt.h"

namespace vendrel {

tStavDatabaze NactiStavDatabaze(const tNastaveniImportu& aNastaveni) {
  TIBDatabase databaze;
  IbConnect(&databaze, aNastaveni.DatabaseServer, aNastaveni.DatabaseName, aNastaveni.DatabaseUser,
            aNastaveni.DatabasePassword, aNastaveni.DatabaseRole);
  std::unique_ptr<TIBTransaction> t = IbCreateTransaction(&databaze, true, false);
  t->SetActive(true);
  tStavDatabaze stav;
  stav.CasServeru = IbServerTime(*t);
  for (const char* zeme : kontrakt::kZeme) {
    bool isNull = false;
    const std::int32_t kod = IbSelectInteger(*t, Format(kontrakt::kZemeKod, {zeme}), isNull);
    // A Kod out of range is skipped by a run exactly like a missing row.
    const bool nalezena = !isNull && kontrakt::KodZemeVRozsahu(kod);
    // Each earlier country has already pushed one entry per kind, so with two kinds the size
    // halved is this country's index: 0 for CZ, 2/2 = 1 for SK.
    stav.KodyZemi[stav.Seznamy.size() / 2] = isNull ? 0 : kod;
    for (const kontrakt::tDruh* d : kontrakt::kDruhy) {
      tStavSeznamu s{zeme, d->Druh, nalezena, 0,
                     d->Druh == tDruhSeznamu::Aktivni ? aNastaveni.DataMinProdlevaMinut
                                                      : aNastaveni.ZanikMinProdlevaMinut};
      // A missing or out-of-range country gets no time query and keeps Posledni 0.
      if (nalezena) {
        s.Posledni = IbSelectDateTime(*t, Format(kontrakt::kCasStazeni, {d->SloupecStazeni, kod}));
      }
      stav.Seznamy.push_back(s);
    }
  }
  IbCommit(*t);
  // The transaction is released before the connection is closed.
  t.reset();
  databaze.SetConnected(false);
  return stav;
}

}  // namespace vendrel
