// The staging loop of an import unit, row by row (the contract's path: one execute of the
// prepared staging insert per item) and batched (Config.ini [Import] StagingBatch > 1: one
// round trip per batch of rows).
//
// A batch is one prepared EXECUTE BLOCK with the rows' values as parameters. Per row it runs
// the contract's staging insert (the same text, the item markers renamed per row; Zeme and Kod
// are the block's variables) in its own BEGIN ... WHEN ANY block, so a row that fails is undone
// alone and the others stay. The block counts consecutive failures across batches (the count before
// the batch is an input) and stops at the 11th, leaving the rest of the batch unexecuted; it
// returns how many rows it processed, how many failed and the consecutive count. The client then
// executes that 11th row through the single-row statement, so the unit ends with the row's own
// server error exactly as row by row. Whatever the block cannot do (it fails to prepare, or fails
// as a whole, e.g. a value that does not convert to the block's parameter type) is done row by row
// for that batch, so every outcome is the row-by-row outcome: rows in order with Kod from 1,
// the same rows written and counted, the same error ending the unit.
//
// Thread-safety: none; the thread of the run's transaction. Ownership: the functions use the
// statement and transaction of their caller; a batch statement lives in the call.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "common/Chyba.h"
#include "db/IBSQL.h"
#include "db/IBTransaction.h"
#include "db/IBXSQLVAR.h"
#include "db/Kontrakt.h"
#include "import/DruhDat.h"

namespace vendrel {

// Failures in a row after which the staging loop gives up on its unit.
inline constexpr std::int32_t kMaxChybZaSebou = 10;

// The most rows of one batch; a larger StagingBatch is used as this. The server allows 256
// table contexts in one statement (Firebird 3: "Too many Contexts of Relation/Procedure/Views"),
// one per row's insert; a block it refuses would make every row go singly.
inline constexpr std::int32_t kMaxStagingBatch = 256;

struct tVysledekZapisu {
  std::int32_t Zapsano = 0;
  std::int32_t Chyb = 0;
};

// The row-by-row staging of one unit: one execute per row on the contract's statement,
// prepared by the first row (so that a statement the server refuses fails like any row).
template <class TDruh>
class tZapisPoRadcich {
 public:
  tZapisPoRadcich(TIBSQL& aPrikaz, std::int16_t aKodZeme) : fPrikaz(aPrikaz), fKodZeme(aKodZeme) {}

  // One row at position aKod. A failure is counted and dropped, the 11th in a row thrown on.
  void Zapis(std::int32_t aKod, const typename TDruh::tPolozka& aPolozka) {
    try {
      if (!fSloty) fSloty = std::make_unique<tSloty<TDruh>>(fPrikaz);
      fSloty->Nastav(fKodZeme, aKod, aPolozka);
      fPrikaz.ExecQuery();
      ++Vysledek.Zapsano;
      ZaSebou = 0;
    } catch (const tPreruseni&) {
      throw;  // a stop cancelled the row: no row error, the unit ends
    } catch (...) {
      ++Vysledek.Chyb;
      if (++ZaSebou > kMaxChybZaSebou) throw;
    }
  }

  tVysledekZapisu Vysledek;
  std::int32_t ZaSebou = 0;  // failures in a row so far

 private:
  TIBSQL& fPrikaz;
  std::int16_t fKodZeme;
  std::unique_ptr<tSloty<TDruh>> fSloty;
};

// Rows aOd .. aDo (exclusive) of aSeznam one by one, Kod = position from 1. After every row,
// written or not, aUkonceno is asked with the rows done so far; true (a stop request) ends the
// staging with the abort error.
template <class TDruh, class TUkonceno>
void ZapisRadky(tZapisPoRadcich<TDruh>& aRadky, const typename TDruh::tSeznam& aSeznam,
                std::int32_t aOd, std::int32_t aDo, const TUkonceno& aUkonceno) {
  for (std::int32_t i = aOd; i < aDo; ++i) {
    aRadky.Zapis(i + 1, aSeznam[static_cast<std::size_t>(i)]);
    if (aUkonceno(i + 1)) Preruseni();
  }
}

// The staging loop of the contract: every item in list order, one execute each. A row that
// fails is counted and left out; the 11th failure in a row is thrown on.
template <class TDruh, class TUkonceno>
tVysledekZapisu ZapisDoDocasneTabulky(TIBSQL& aPrikaz, const typename TDruh::tSeznam& aSeznam,
                                      std::int16_t aKodZeme, const TUkonceno& aUkonceno) {
  tZapisPoRadcich<TDruh> radky(aPrikaz, aKodZeme);
  ZapisRadky(radky, aSeznam, 0, static_cast<std::int32_t>(aSeznam.Count()), aUkonceno);
  return radky.Vysledek;
}

// The declarations of a kind's item fields in a batch block ("Name TYPE", named as the staging
// statement's markers); a VARCHAR is declared aDelkaIco long.
std::vector<std::string> DeklaracePoli(const kontrakt::tDruh& aDruh, int aDelkaIco);

// The EXECUTE BLOCK of aRadku rows for a staging statement (markers :Zeme, :Kod, then the
// fields aPole, each "Name TYPE"). Inputs, as "?" in this order: the country, the position
// before the first row, the failures in a row before the batch, then per row its fields.
// Outputs: rows processed, of them failed, failures in a row at the end.
// Unguarded (aHlidany false), a failing row fails the whole block, and its statement savepoint
// undoes it; the rows are then sent again in the guarded block. One savepoint per batch instead
// of one per row is what makes the common case, a list without refused rows, fast.
std::string TextDavky(const char* aStaging, const std::vector<std::string>& aPole, int aRadku,
                      bool aHlidany);

// The longest Ico of a list in bytes, at least 1: the declared length of the block's Ico.
template <class TSeznam>
int DelkaIco(const TSeznam& aSeznam) {
  std::size_t d = 1;
  for (const auto& p : aSeznam) d = std::max(d, p.Ico.size());
  return static_cast<int>(std::min<std::size_t>(d, 32765));
}

// One prepared batch statement of a fixed number of rows.
template <class TDruh>
class tDavka {
 public:
  // Prepares the block. Throws the server's error when it refuses it.
  tDavka(TIBTransaction& aTransakce, int aRadku, int aDelkaIco, bool aHlidany) : fRadku(aRadku) {
    const std::vector<std::string> pole = DeklaracePoli(TDruh::kKontrakt, aDelkaIco);
    fPoli = static_cast<int>(pole.size());
    fPrikaz.SetTransaction(&aTransakce);
    fPrikaz.SetParamCheck(false);  // the block's own ":name" are variables, not markers
    fPrikaz.SetSQL(TextDavky(TDruh::kKontrakt.Staging, pole, aRadku, aHlidany));
    fPrikaz.Prepare();
    for (int i = 0; i < fPrikaz.ParamCount(); ++i) fSloty.push_back(&fPrikaz.Params(i));
  }

  int Radku() const { return fRadku; }

  struct tStav {
    std::int32_t Provedeno;  // rows executed, the one with the 11th failure in a row included
    std::int32_t Chyb;       // of them failed
    std::int32_t ZaSebou;    // failures in a row after the last executed row
  };

  // Executes the rows aPolozky[0 .. Radku()) at positions aPred + 1, ...; throws when the
  // block fails as a whole (then nothing of it stays).
  template <class TSeznam>
  tStav Proved(std::int16_t aKodZeme, std::int32_t aPred, std::int32_t aZaSebou,
               const TSeznam& aSeznam) {
    fSloty[0]->SetAsInteger(aKodZeme);
    fSloty[1]->SetAsInteger(aPred);
    fSloty[2]->SetAsInteger(aZaSebou);
    for (int i = 0; i < fRadku; ++i) {
      TDruh::Nastav(&fSloty[static_cast<std::size_t>(3 + i * fPoli)],
                    aSeznam[static_cast<std::size_t>(aPred + i)]);
    }
    fPrikaz.ExecQuery();  // its one row is fetched with the execution
    const tStav stav{fPrikaz.Fields(0).AsInteger(), fPrikaz.Fields(1).AsInteger(),
                     fPrikaz.Fields(2).AsInteger()};
    fPrikaz.Close();
    if (stav.Provedeno < 1) throw tChyba("EXECUTE BLOCK returned no row");
    return stav;
  }

 private:
  int fRadku;
  int fPoli = 0;
  TIBSQL fPrikaz;
  std::vector<TIBXSQLVAR*> fSloty;
};

// The batched staging loop: aDavka rows per round trip (at most kMaxStagingBatch), with the
// behaviour of the row-by-row loop (aPrikaz is the contract's staging statement, used for the
// rows the block leaves to it). The termination check runs after every batch and after every
// row done singly.
template <class TDruh, class TUkonceno>
tVysledekZapisu ZapisPoDavkach(TIBTransaction& aTransakce, TIBSQL& aPrikaz,
                               const typename TDruh::tSeznam& aSeznam, std::int16_t aKodZeme,
                               std::int32_t aDavka, const TUkonceno& aUkonceno) {
  tZapisPoRadcich<TDruh> radky(aPrikaz, aKodZeme);
  const auto pocet = static_cast<std::int32_t>(aSeznam.Count());
  const std::int32_t davka = std::clamp(aDavka, 1, kMaxStagingBatch);
  const int delkaIco = DelkaIco(aSeznam);
  // Per size (a full batch, the last shorter one) an unguarded and a guarded block; a block that
  // does not prepare is not tried again.
  struct tBloky {
    std::unique_ptr<tDavka<TDruh>> Bloky[2];
    bool Nejde[2] = {false, false};
  } plna, posledni;

  auto poRadcich = [&](std::int32_t aOd, std::int32_t aDo) {
    ZapisRadky(radky, aSeznam, aOd, aDo, aUkonceno);
  };

  for (std::int32_t od = 0; od < pocet;) {
    const std::int32_t n = std::min(davka, pocet - od);
    tBloky& b = n == davka ? plna : posledni;
    std::optional<typename tDavka<TDruh>::tStav> stav;
    for (int hlidany = 0; hlidany < 2 && !stav && n > 1; ++hlidany) {
      std::unique_ptr<tDavka<TDruh>>& d = b.Bloky[hlidany];
      if (!d && !b.Nejde[hlidany]) {
        try {
          d = std::make_unique<tDavka<TDruh>>(aTransakce, n, delkaIco, hlidany == 1);
        } catch (const tPreruseni&) {
          throw;
        } catch (const tChyba&) {
          b.Nejde[hlidany] = true;
        }
      }
      if (!d) continue;
      try {
        stav = d->Proved(aKodZeme, od, radky.ZaSebou, aSeznam);
      } catch (const tPreruseni&) {
        throw;  // a stop, not a block the server refused
      } catch (const tChyba&) {
        // The block's statement savepoint has undone it; the guarded block, or else the rows
        // one by one, follow.
      }
    }
    if (!stav) {
      poRadcich(od, od + n);
      od += n;
      continue;
    }
    if (stav->ZaSebou > kMaxChybZaSebou) {
      // The block stopped at the 11th failure in a row: the rows before it as it reported, the
      // row itself again through the statement (its error ends the unit; should it succeed
      // now, the rest of the batch follows row by row).
      radky.Vysledek.Zapsano += stav->Provedeno - stav->Chyb;
      radky.Vysledek.Chyb += stav->Chyb - 1;
      radky.ZaSebou = kMaxChybZaSebou;
      poRadcich(od + stav->Provedeno - 1, od + n);
    } else {
      radky.Vysledek.Zapsano += stav->Provedeno - stav->Chyb;
      radky.Vysledek.Chyb += stav->Chyb;
      radky.ZaSebou = stav->ZaSebou;
      if (aUkonceno(od + n)) Preruseni();
    }
    od += n;
  }
  return radky.Vysledek;
}

}  // namespace vendrel
