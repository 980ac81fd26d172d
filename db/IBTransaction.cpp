#include "db/IBTransaction.h"

#include <algorithm>
#include <iterator>

#include "common/Chyba.h"
#include "common/Format.h"
#include "common/Kodovani.h"
#include "db/FbKlient.h"
#include "db/IBDatabase.h"
#include "db/IBError.h"
#include "db/IBSQL.h"

namespace vendrel {
namespace {

struct tPolozkaTpb {
  std::string_view Nazev;
  char Kod;
};

constexpr tPolozkaTpb kPolozkyTpb[] = {
    {"consistency", isc_tpb_consistency},
    {"concurrency", isc_tpb_concurrency},
    {"shared", isc_tpb_shared},
    {"protected", isc_tpb_protected},
    {"exclusive", isc_tpb_exclusive},
    {"wait", isc_tpb_wait},
    {"nowait", isc_tpb_nowait},
    {"read", isc_tpb_read},
    {"write", isc_tpb_write},
    {"read_committed", isc_tpb_read_committed},
    {"rec_version", isc_tpb_rec_version},
    {"no_rec_version", isc_tpb_no_rec_version},
    {"autocommit", isc_tpb_autocommit},
    {"ignore_limbo", isc_tpb_ignore_limbo},
    {"no_auto_undo", isc_tpb_no_auto_undo},
};

// The transaction existence block of isc_start_multiple, laid out as the client library reads it.
struct tTeb {
  isc_db_handle* Databaze;
  int DelkaTpb;
  const char* Tpb;
};

}  // namespace

TIBTransaction::~TIBTransaction() {
  if (Active()) {
    ZavriKurzory();
    ISC_STATUS_ARRAY status = {};
    FbKlient().isc_rollback_transaction(status, &fHandle);
    fHandle = 0;
  }
  for (TIBSQL* p : fPrikazy) p->TransakceZanikla();
  if (fDatabase != nullptr) fDatabase->Odregistruj(this);
}

void TIBTransaction::SetDefaultDatabase(TIBDatabase* aDatabase) {
  if (aDatabase == fDatabase) return;
  if (Active()) throw tChyba("Cannot change the database of an active transaction");
  // Statements prepared on the old connection cannot run on the new one.
  for (TIBSQL* p : fPrikazy) p->FreeHandle();
  if (fDatabase != nullptr) fDatabase->Odregistruj(this);
  fDatabase = aDatabase;
  if (fDatabase != nullptr) fDatabase->Registruj(this);
}

void TIBTransaction::SetActive(bool aAktivni) {
  if (aAktivni == Active()) return;
  if (aAktivni) {
    StartTransaction();
  } else {
    Rollback();
  }
}

std::string TIBTransaction::SestavTpb() const {
  std::string tpb(1, static_cast<char>(isc_tpb_version3));
  for (const std::string& radek : fParams) {
    std::string nazev = MalaAscii(OrizniRidici(radek));
    if (nazev.empty()) continue;
    if (nazev.rfind("isc_tpb_", 0) == 0) nazev.erase(0, 8);
    const auto* polozka = std::find_if(std::begin(kPolozkyTpb), std::end(kPolozkyTpb),
                                       [&](const tPolozkaTpb& p) { return p.Nazev == nazev; });
    if (polozka == std::end(kPolozkyTpb)) {
      throw tChyba(Format("Unknown transaction parameter \"%s\"", {nazev}));
    }
    tpb += polozka->Kod;
  }
  return tpb;
}

void TIBTransaction::StartTransaction() {
  if (Active()) throw tChyba("Transaction is already active");
  if (fDatabase == nullptr) throw tChyba("No database assigned to the transaction");
  if (!fDatabase->Connected()) throw tChyba("Database is not attached");
  const std::string tpb = SestavTpb();
  tTeb teb{fDatabase->Handle(), static_cast<int>(tpb.size()), tpb.data()};
  ISC_STATUS_ARRAY status = {};
  // The library clears the handle variable it was given when the transaction ends, also on
  // a detach: only the member itself may be passed.
  FbKlient().isc_start_multiple(status, &fHandle, 1, &teb);
  if (JeChyba(status)) {
    fHandle = 0;
    fDatabase->VyhodChybu(status);
  }
}

void TIBTransaction::ZkontrolujAktivni() const {
  if (!Active()) throw tChyba("Transaction is not active");
}

void TIBTransaction::ZajistiAktivni() {
  if (Active()) return;
  if (!fAllowAutoStart) throw tChyba("Transaction is not active");
  StartTransaction();
}

void TIBTransaction::ZavriKurzory() noexcept {
  for (TIBSQL* p : fPrikazy) p->PredKoncemTransakce();
}

void TIBTransaction::Ukonci(tVolaniTransakce aVolani, bool aUvolnit) {
  ZkontrolujAktivni();
  if (aUvolnit) ZavriKurzory();
  ISC_STATUS_ARRAY status = {};
  aVolani(status, &fHandle);
  const bool vraceni = aVolani == FbKlient().isc_rollback_transaction ||
                       aVolani == FbKlient().isc_rollback_retaining;
  if (vraceni && JeChyba(status) && fDatabase != nullptr && fDatabase->PreruseniPozadovano()) {
    // After a stop that closed the connection (the embedded engine answers "connection
    // shutdown") the transaction is gone and the server has undone or will undo its work when it
    // sees the connection end: the rollback has nothing left to do, and the stop is already
    // being reported.
    fHandle = 0;
    return;
  }
  if (fDatabase != nullptr) {
    fDatabase->KontrolujStatus(status);
  } else {
    KontrolujStatus(status);
  }
  // The library clears the handle itself when the transaction ends; a retaining call keeps it.
  if (aUvolnit) fHandle = 0;
}

void TIBTransaction::Commit() {
  Ukonci(FbKlient().isc_commit_transaction, true);
}

void TIBTransaction::Rollback() {
  Ukonci(FbKlient().isc_rollback_transaction, true);
}

void TIBTransaction::CommitRetaining() {
  Ukonci(FbKlient().isc_commit_retaining, false);
}

void TIBTransaction::RollbackRetaining() {
  Ukonci(FbKlient().isc_rollback_retaining, false);
}

void TIBTransaction::Registruj(TIBSQL* aPrikaz) {
  if (std::find(fPrikazy.begin(), fPrikazy.end(), aPrikaz) == fPrikazy.end()) {
    fPrikazy.push_back(aPrikaz);
  }
}

void TIBTransaction::Odregistruj(TIBSQL* aPrikaz) {
  std::erase(fPrikazy, aPrikaz);
}

void TIBTransaction::PredOdpojenim() {
  for (TIBSQL* p : fPrikazy) p->FreeHandle();
}

}  // namespace vendrel
