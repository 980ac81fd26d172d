// The two data kinds of an import run, active subjects and defunct subjects, as two rows of
// one table: what the run needs beyond the database contract's row of the kind (db/Kontrakt.h:
// label, download time column, staging statement and its fields, import procedure), that is the
// item list and how an item sets the staging row's fields. The run itself is one procedure
// written over this table.
//
// Thread-safety: the rows are constants; a tSloty belongs to the thread of its statement.
// Lifetime: a tSloty references the parameter slots of its statement and must not outlive it,
// nor a new preparation of it.
#pragma once

#include <cstdint>
#include <vector>

#include "creditcheck/CreditCheckPolozky.h"
#include "db/IBSQL.h"
#include "db/Kontrakt.h"

namespace vendrel {

struct tAktivniSubjekty {
  using tSeznam = tCreditCheckDataPolozky;
  using tPolozka = tCreditCheckDataPolozka;
  static inline const kontrakt::tDruh& kKontrakt = kontrakt::kAktivniSubjekty;

  // The item's values into the slots of the contract's fields, in their order.
  static void Nastav(TIBXSQLVAR* const* aSloty, const tPolozka& aPolozka) {
    aSloty[0]->SetAsInt64(aPolozka.IdZaznamu);
    aSloty[1]->SetAsString(aPolozka.Ico);
    aSloty[2]->SetAsInteger(aPolozka.Semafor);
  }
};

struct tZanikleSubjekty {
  using tSeznam = tCreditCheckZaniklePolozky;
  using tPolozka = tCreditCheckZaniklaPolozka;
  static inline const kontrakt::tDruh& kKontrakt = kontrakt::kZanikleSubjekty;

  static void Nastav(TIBXSQLVAR* const* aSloty, const tPolozka& aPolozka) {
    aSloty[0]->SetAsString(aPolozka.Ico);
  }
};

// The parameters of one staging row of a kind, looked up once per statement.
template <class TDruh>
class tSloty {
 public:
  explicit tSloty(TIBSQL& aPrikaz)
      : fZeme(aPrikaz.ParamByName("Zeme")), fKod(aPrikaz.ParamByName("Kod")) {
    for (const kontrakt::tPoleStagingu& p : TDruh::kKontrakt.Pole) {
      fPole.push_back(&aPrikaz.ParamByName(p.Nazev));
    }
  }

  void Nastav(std::int16_t aZeme, std::int32_t aKod, const typename TDruh::tPolozka& aPolozka) {
    fZeme.SetAsInteger(aZeme);
    fKod.SetAsInteger(aKod);
    TDruh::Nastav(fPole.data(), aPolozka);
  }

 private:
  TIBXSQLVAR& fZeme;
  TIBXSQLVAR& fKod;
  std::vector<TIBXSQLVAR*> fPole;
};

}  // namespace vendrel
