#include "db/IBDatabase.h"

#include <algorithm>

#include "common/Chyba.h"
#include "common/Format.h"
#include "common/Kodovani.h"
#include "db/FbKlient.h"
#include "db/IBError.h"
#include "db/IBTransaction.h"

namespace vendrel {
namespace {

constexpr std::size_t kMaxDelkaDpb = 255;

struct tPolozkaDpb {
  std::string_view Nazev;
  char Kod;
};

constexpr tPolozkaDpb kPolozkyDpb[] = {
    {"user_name", isc_dpb_user_name},
    {"password", isc_dpb_password},
    {"lc_ctype", isc_dpb_lc_ctype},
    {"sql_role_name", isc_dpb_sql_role_name},
};

}  // namespace

TIBDatabase::~TIBDatabase() {
  Odpoj(true);
  for (TIBTransaction* t : fTransakce) t->DatabazeZanikla();
}

void TIBDatabase::SetDatabaseName(const std::string& aNazev) {
  if (Connected()) throw tChyba("Cannot change the database name while the database is attached");
  fDatabaseName = aNazev;
}

void TIBDatabase::SetSQLDialect(int aDialekt) {
  if (aDialekt < 1 || aDialekt > 3) throw tChyba(Format("Invalid SQL dialect %d", {aDialekt}));
  if (Connected()) throw tChyba("Cannot change the SQL dialect while the database is attached");
  fSQLDialect = aDialekt;
}

std::string TIBDatabase::DoKodovani(const std::string& aText) const {
  return fUtf8 ? aText : Utf8NaCp1250(aText);
}

std::string TIBDatabase::SestavDpb() {
  std::string dpb(1, static_cast<char>(isc_dpb_version1));
  bool utf8 = false;
  for (const std::string& radek : fParams) {
    if (OrizniRidici(radek).empty()) continue;
    const std::size_t rovnase = radek.find('=');
    std::string nazev = MalaAscii(OrizniRidici(std::string_view(radek).substr(0, rovnase)));
    const std::string_view hodnota = rovnase == std::string::npos
                                         ? std::string_view()
                                         : std::string_view(radek).substr(rovnase + 1);
    if (nazev.rfind("isc_dpb_", 0) == 0) nazev.erase(0, 8);
    const auto* polozka = std::find_if(std::begin(kPolozkyDpb), std::end(kPolozkyDpb),
                                       [&](const tPolozkaDpb& p) { return p.Nazev == nazev; });
    if (polozka == std::end(kPolozkyDpb)) {
      throw tChyba(Format("Unknown database parameter \"%s\"", {nazev}));
    }
    const std::string bajty = Utf8NaCp1250(hodnota);
    if (bajty.size() > kMaxDelkaDpb) {
      throw tChyba(Format("Value of database parameter %s is longer than 255 bytes", {nazev}));
    }
    dpb += polozka->Kod;
    dpb += static_cast<char>(bajty.size());
    dpb += bajty;
    if (polozka->Kod == isc_dpb_lc_ctype) {
      const std::string sada = VelkaAscii(OrizniRidici(hodnota));
      utf8 = sada == "UTF8" || sada == "UNICODE_FSS";
    }
  }
  fUtf8 = utf8;
  if (fConnectTimeout > 0) {
    // An integer item: length 4, then the value with its least significant byte first.
    dpb += static_cast<char>(isc_dpb_connect_timeout);
    dpb += static_cast<char>(4);
    for (int i = 0; i < 4; ++i) dpb += static_cast<char>((fConnectTimeout >> (8 * i)) & 0xFF);
  }
  return dpb;
}

void TIBDatabase::SetConnected(bool aPripojit) {
  if (aPripojit == Connected()) return;
  if (!aPripojit) {
    Odpoj(false);
    return;
  }
  const tFbKlient& fb = NactiFbKlienta();
  const std::string dpb = SestavDpb();
  const std::string nazev = Utf8NaCp1250(fDatabaseName);
  ISC_STATUS_ARRAY status = {};
  // The library keeps the address of the handle variable and clears it when it releases the
  // attachment, so the handle must be the member itself, never a local copy.
  fb.isc_attach_database(status, 0, nazev.c_str(), &fHandle, static_cast<short>(dpb.size()),
                         dpb.data());
  if (JeChyba(status)) {
    fHandle = 0;
    VyhodIBError(status);
  }

  const char polozky[] = {isc_info_db_sql_dialect, isc_info_end};
  char odpoved[32] = {};
  fb.isc_database_info(status, &fHandle, sizeof polozky, polozky, sizeof odpoved, odpoved);
  if (JeChyba(status)) {
    ISC_STATUS_ARRAY s2 = {};
    fb.isc_detach_database(s2, &fHandle);
    fHandle = 0;
    VyhodIBError(status);
  }
  int dialekt = fSQLDialect;
  if (static_cast<unsigned char>(odpoved[0]) == isc_info_db_sql_dialect) {
    const short delka = static_cast<short>(fb.isc_vax_integer(odpoved + 1, 2));
    if (delka > 0 && delka <= 4) dialekt = static_cast<int>(fb.isc_vax_integer(odpoved + 3, delka));
  }
  if (dialekt >= 1 && dialekt < fSQLDialect) fSQLDialect = dialekt;
  fPreruseno = false;
  fHandleProPreruseni = fHandle;
}

namespace {

bool ZrusOperaci(isc_db_handle aHandle, ISC_USHORT aDruh) noexcept {
  if (aHandle == 0) return false;
  ISC_STATUS_ARRAY status = {};
  // A copy of the handle: the library only reads it here.
  FbKlient().fb_cancel_operation(status, &aHandle, aDruh);
  return !JeChyba(status);
}

}  // namespace

bool TIBDatabase::Preruseni() noexcept {
  fPreruseno = true;
  return ZrusOperaci(fHandleProPreruseni.load(), fb_cancel_raise);
}

bool TIBDatabase::PreruseniTvrde() noexcept {
  fPreruseno = true;
  return ZrusOperaci(fHandleProPreruseni.load(), fb_cancel_abort);
}

void TIBDatabase::KontrolujStatus(const ISC_STATUS* aStatus) const {
  if (JeChyba(aStatus)) VyhodChybu(aStatus);
}

void TIBDatabase::VyhodChybu(const ISC_STATUS* aStatus) const {
  if (fPreruseno) vendrel::Preruseni();
  VyhodIBError(aStatus);
}

void TIBDatabase::KontrolujPreruseni() const {
  if (fPreruseno) vendrel::Preruseni();
}

void TIBDatabase::Odpoj(bool aTise) {
  if (!Connected()) return;
  // Roll back first: the server refuses to detach while transactions are open, and an
  // implicit commit would make work durable that nobody committed.
  // A rollback that fails (a lost connection) is reported by the detach that follows.
  for (TIBTransaction* t : std::vector<TIBTransaction*>(fTransakce)) {
    t->PredOdpojenim();
    if (t->Active()) {
      try {
        t->Rollback();
      } catch (const std::exception&) {
      }
    }
  }
  ISC_STATUS_ARRAY status = {};
  // The handle stays published until the detach returns: a rollback or detach that waits for
  // a server which stopped answering can still be cut short by PreruseniTvrde.
  FbKlient().isc_detach_database(status, &fHandle);
  fHandleProPreruseni = 0;
  if (JeChyba(status)) {
    if (aTise) {
      fHandle = 0;  // nothing more can be done with it
      return;
    }
    VyhodIBError(status);
  }
  fHandle = 0;
}

void TIBDatabase::Registruj(TIBTransaction* aTransakce) {
  if (std::find(fTransakce.begin(), fTransakce.end(), aTransakce) == fTransakce.end()) {
    fTransakce.push_back(aTransakce);
  }
}

void TIBDatabase::Odregistruj(TIBTransaction* aTransakce) {
  std::erase(fTransakce, aTransakce);
  if (fDefaultTransaction == aTransakce) fDefaultTransaction = nullptr;
}

}  // namespace vendrel
