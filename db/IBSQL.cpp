/*
 * TIBSQL runs one SQL statement on a transaction. Prepare allocates a statement handle on the
 * transaction's attached database and prepares the text, after the markers have been scanned if
 * ParamCheck is on. It refuses statements that start or end a transaction and builds the input and
 * output descriptor buffers, to which TIBXSQLVAR parameters and fields attach. ExecQuery executes
 * according to the reported statement type; a select opens a cursor whose first row is fetched at
 * once, and Next and Close walk and release it. Changing the SQL, the transaction or ParamCheck
 * goes through FreeHandle, which drops the handle and every descriptor, so the next use prepares
 * again.
 */
#include "db/IBSQL.h"

#include <cstring>

#include "common/Chyba.h"
#include "common/Format.h"
#include "common/Kodovani.h"
#include "db/FbKlient.h"
#include "db/IBDatabase.h"
#include "db/IBError.h"
#include "db/IBTransaction.h"
#include "db/SkenerParametru.h"

namespace vendrel {
namespace {

// The byte buffer owns the memory; this only views its start as the XSQLDA header.
XSQLDA* Sqlda(const std::unique_ptr<char[]>& aBuffer) {
  return reinterpret_cast<XSQLDA*>(aBuffer.get());
}

// Value-initialised, so every sqlvar starts zeroed. Room for at least one variable: aPocet 0 still
// gives sqln 1, so a describe always has a valid descriptor whose sqld then reports the real
// count.
std::unique_ptr<char[]> NoveSqlda(int aPocet) {
  const int n = aPocet < 1 ? 1 : aPocet;
  auto buffer = std::unique_ptr<char[]>(new char[XSQLDA_LENGTH(n)]());
  XSQLDA* da = Sqlda(buffer);
  da->version = SQLDA_VERSION1;
  da->sqln = static_cast<short>(n);
  return buffer;
}

// One isc_dsql_sql_info item that holds an integer, from a response buffer.
bool CtiPolozku(const char* aOdpoved, std::size_t aDelka, char aPolozka, int& aHodnota) {
  const tFbKlient& fb = FbKlient();
  std::size_t i = 0;
  while (i + 3 <= aDelka && aOdpoved[i] != isc_info_end) {
    const char polozka = aOdpoved[i];
    const auto delka = static_cast<std::size_t>(fb.isc_vax_integer(aOdpoved + i + 1, 2));
    if (i + 3 + delka > aDelka) return false;
    if (polozka == aPolozka) {
      aHodnota = static_cast<int>(fb.isc_vax_integer(aOdpoved + i + 3, static_cast<short>(delka)));
      return true;
    }
    i += 3 + delka;
  }
  return false;
}

}  // namespace

// The handle is dropped before unregistering, so the transaction keeps no pointer to a
// half-destroyed statement.
TIBSQL::~TIBSQL() {
  FreeHandle();
  if (fTransaction != nullptr) fTransaction->Odregistruj(this);
}

// The same transaction keeps the prepared state. Otherwise the handle, made on the old
// transaction's database, is dropped before the registration moves.
void TIBSQL::SetTransaction(TIBTransaction* aTransakce) {
  if (aTransakce == fTransaction) return;
  FreeHandle();
  if (fTransaction != nullptr) fTransaction->Odregistruj(this);
  fTransaction = aTransakce;
  if (fTransaction != nullptr) fTransaction->Registruj(this);
}

TIBDatabase* TIBSQL::Database() const {
  return fTransaction != nullptr ? fTransaction->DefaultDatabase() : nullptr;
}

void TIBSQL::SetSQL(const std::string& aText) {
  if (aText == fSQL) return;
  FreeHandle();
  fSQL = aText;
}

void TIBSQL::SetParamCheck(bool aHodnota) {
  if (aHodnota == fParamCheck) return;
  FreeHandle();
  fParamCheck = aHodnota;
}

TIBTransaction& TIBSQL::PrirazenaTransakce() const {
  if (fTransaction == nullptr) throw tChyba("Transaction not assigned");
  return *fTransaction;
}

TIBDatabase& TIBSQL::PripojenaDatabaze() const {
  TIBDatabase* db = PrirazenaTransakce().DefaultDatabase();
  if (db == nullptr) throw tChyba("Database not assigned");
  if (!db->Connected()) throw tChyba("Database is not attached");
  return *db;
}

// Dialect 3 while unprepared, since fDatabaseHandle is set only by a successful allocation in
// Prepare.
int TIBSQL::Dialekt() const {
  return fDatabaseHandle != nullptr ? fDatabaseHandle->SQLDialect() : 3;
}

// Through the connection, a failure after a requested stop throws tPreruseni instead of the
// tIBError.
void TIBSQL::Kontroluj(const ISC_STATUS* aStatus) const {
  if (fDatabaseHandle != nullptr) {
    fDatabaseHandle->KontrolujStatus(aStatus);
  } else {
    KontrolujStatus(aStatus);
  }
}

// The status of the drop is ignored: the method cannot throw, and the handle is cleared either
// way. fOpen false with fEof true makes Next throw until the next ExecQuery.
void TIBSQL::FreeHandle() noexcept {
  // The library may still refer to the descriptors until the statement is dropped.
  if (fHandle != 0) {
    ISC_STATUS_ARRAY status = {};
    FbKlient().isc_dsql_free_statement(status, &fHandle, DSQL_drop);
    fHandle = 0;
  }
  fPole.clear();
  fParametry.clear();
  fVstup.reset();
  fVystup.reset();
  fNazvyZnacek.clear();
  fTyp = 0;
  fOpen = false;
  fEof = true;
  fDatabaseHandle = nullptr;
}

void TIBSQL::Prepare() {
  if (Prepared()) return;
  TIBTransaction& tr = PrirazenaTransakce();
  TIBDatabase& db = PripojenaDatabaze();
  if (OrizniRidici(fSQL).empty()) throw tChyba("Empty query");
  // The server prepares only within a transaction.
  tr.ZajistiAktivni();

  const int dialekt = db.SQLDialect();
  std::string text;
  std::vector<std::string> nazvy;
  // The scanner returns the text the server sees together with the marker names in order. Either
  // way the text is converted to the connection's code page.
  if (fParamCheck) {
    tSkenovanyPrikaz s = SkenujParametry(fSQL, dialekt);
    text = db.DoKodovani(s.Text);
    nazvy = std::move(s.Nazvy);
  } else {
    text = db.DoKodovani(fSQL);
  }

  const tFbKlient& fb = FbKlient();
  ISC_STATUS_ARRAY status = {};
  // isc_dsql_alloc_statement2 keeps the address of the handle variable to clear it when the
  // attachment goes away: it must be the member, never a local copy.
  fb.isc_dsql_alloc_statement2(status, db.Handle(), &fHandle);
  // Zeroed so that FreeHandle never tries to drop a handle that was never made.
  if (JeChyba(status)) {
    fHandle = 0;
    db.VyhodChybu(status);
  }
  // Set before the prepare, so Kontroluj already routes through the connection and the catch below
  // can clear it.
  fDatabaseHandle = &db;
  try {
    fb.isc_dsql_prepare(status, tr.Handle(), &fHandle, 0, text.c_str(),
                        static_cast<unsigned short>(dialekt), nullptr);
    Kontroluj(status);

    const char polozky[] = {isc_info_sql_stmt_type, isc_info_end};
    char odpoved[16] = {};
    fb.isc_dsql_sql_info(status, &fHandle, sizeof polozky, polozky, sizeof odpoved, odpoved);
    Kontroluj(status);
    int typ = 0;
    if (!CtiPolozku(odpoved, sizeof odpoved, isc_info_sql_stmt_type, typ)) {
      throw tChyba("The server did not report the statement type");
    }
    if (typ == isc_info_sql_stmt_start_trans || typ == isc_info_sql_stmt_commit ||
        typ == isc_info_sql_stmt_rollback) {
      throw tChyba("Statements that start or end a transaction are not permitted");
    }
    fTyp = typ;
    fNazvyZnacek = std::move(nazvy);
    NastavPopisy();
  } catch (...) {
    FreeHandle();
    throw;
  }
}

void TIBSQL::NastavPopisy() {
  const tFbKlient& fb = FbKlient();
  const int dialekt = Dialekt();
  const bool utf8 = fDatabaseHandle->Utf8();
  ISC_STATUS_ARRAY status = {};

  // Markers.
  fVstup = NoveSqlda(static_cast<int>(fNazvyZnacek.size()));
  fb.isc_dsql_describe_bind(status, &fHandle, static_cast<unsigned short>(dialekt), Sqlda(fVstup));
  Kontroluj(status);
  if (Sqlda(fVstup)->sqld > Sqlda(fVstup)->sqln) {
    fVstup = NoveSqlda(Sqlda(fVstup)->sqld);
    fb.isc_dsql_describe_bind(status, &fHandle, static_cast<unsigned short>(dialekt),
                              Sqlda(fVstup));
    Kontroluj(status);
  }
  XSQLDA* vstup = Sqlda(fVstup);
  // More scanned names than server markers means the scan and the server disagree about the text.
  if (vstup->sqld < static_cast<short>(fNazvyZnacek.size())) {
    throw tChyba("The server found fewer parameters than the statement's markers");
  }
  // A marker whose name already has a parameter joins it, so ":id ... :id" gives two markers bound
  // to one TIBXSQLVAR. Markers beyond the scanned names get unnamed parameters. fParametry was
  // cleared by FreeHandle, so matches come only from this prepare.
  for (short i = 0; i < vstup->sqld; ++i) {
    TIBXSQLVAR* slot = nullptr;
    if (i < static_cast<short>(fNazvyZnacek.size())) {
      for (auto& p : fParametry) {
        if (!p->Name().empty() && p->Name() == fNazvyZnacek[i]) slot = p.get();
      }
    }
    if (slot == nullptr) {
      const std::string nazev =
          i < static_cast<short>(fNazvyZnacek.size()) ? fNazvyZnacek[i] : std::string();
      fParametry.push_back(std::make_unique<TIBXSQLVAR>(nazev, utf8));
      slot = fParametry.back().get();
    }
    slot->PripojZnacku(&vstup->sqlvar[i]);
  }

  // Output columns.
  fVystup = NoveSqlda(1);
  fb.isc_dsql_describe(status, &fHandle, static_cast<unsigned short>(dialekt), Sqlda(fVystup));
  Kontroluj(status);
  if (Sqlda(fVystup)->sqld > Sqlda(fVystup)->sqln) {
    fVystup = NoveSqlda(Sqlda(fVystup)->sqld);
    fb.isc_dsql_describe(status, &fHandle, static_cast<unsigned short>(dialekt), Sqlda(fVystup));
    Kontroluj(status);
  }
  XSQLDA* vystup = Sqlda(fVystup);
  for (short i = 0; i < vystup->sqld; ++i) {
    XSQLVAR& v = vystup->sqlvar[i];
    // The alias wins over the column name. Negative lengths count as empty, trailing blanks are
    // trimmed, and names are converted from Windows-1250 unless the connection is UTF-8.
    std::string nazev(v.aliasname,
                      static_cast<std::size_t>(std::max<short>(v.aliasname_length, 0)));
    if (nazev.empty())
      nazev.assign(v.sqlname, static_cast<std::size_t>(std::max<short>(v.sqlname_length, 0)));
    while (!nazev.empty() && nazev.back() == ' ') nazev.pop_back();
    fPole.push_back(std::make_unique<TIBXSQLVAR>(utf8 ? nazev : Cp1250NaUtf8(nazev), utf8));
    fPole.back()->PripojVystup(&v);
  }
}

// Prepares on demand so the names exist. Unnamed parameters never match.
TIBXSQLVAR& TIBSQL::ParamByName(std::string_view aNazev) {
  if (!Prepared()) Prepare();
  const int dialekt = Dialekt();
  for (auto& p : fParametry) {
    if (!p->Name().empty() && StejnyNazev(aNazev, p->Name(), dialekt)) return *p;
  }
  throw tChyba(Format("Field \"%s\" not found", {aNazev}));
}

int TIBSQL::ParamCount() {
  if (!Prepared()) Prepare();
  return static_cast<int>(fParametry.size());
}

TIBXSQLVAR& TIBSQL::Params(int aIndex) {
  if (!Prepared()) Prepare();
  if (aIndex < 0 || aIndex >= static_cast<int>(fParametry.size())) {
    throw tChyba(Format("Parameter index %d out of range", {aIndex}));
  }
  return *fParametry[static_cast<std::size_t>(aIndex)];
}

// Does not prepare: before Prepare the list is empty, so every index throws.
TIBXSQLVAR& TIBSQL::Fields(int aIndex) {
  if (aIndex < 0 || aIndex >= static_cast<int>(fPole.size())) {
    throw tChyba(Format("Field index %d out of range", {aIndex}));
  }
  return *fPole[static_cast<std::size_t>(aIndex)];
}

// Order: prepare, make the transaction active, close a previous cursor, then check for a stop
// requested between calls before executing.
void TIBSQL::ExecQuery() {
  TIBTransaction& tr = PrirazenaTransakce();
  if (!Prepared()) Prepare();
  tr.ZajistiAktivni();
  if (fOpen) Close();
  fDatabaseHandle->KontrolujPreruseni();

  const tFbKlient& fb = FbKlient();
  ISC_STATUS_ARRAY status = {};
  const auto dialekt = static_cast<unsigned short>(Dialekt());
  // No input descriptor when the statement has no markers.
  XSQLDA* vstup = Sqlda(fVstup)->sqld > 0 ? Sqlda(fVstup) : nullptr;
  switch (fTyp) {
    case isc_info_sql_stmt_select:
    case isc_info_sql_stmt_select_for_upd:
      fb.isc_dsql_execute(status, tr.Handle(), &fHandle, dialekt, vstup);
      Kontroluj(status);
      fOpen = true;
      fEof = false;
      // The first row is fetched at once, so the fields hold it after ExecQuery, and fEof is
      // already true for an empty result.
      Next();
      break;
    case isc_info_sql_stmt_exec_procedure: {
      XSQLDA* vystup = Sqlda(fVystup)->sqld > 0 ? Sqlda(fVystup) : nullptr;
      // Set before the call so a throwing execute leaves no row. Afterwards a procedure with
      // output values counts as one fetched row.
      fEof = true;
      fb.isc_dsql_execute2(status, tr.Handle(), &fHandle, dialekt, vstup, vystup);
      Kontroluj(status);
      fEof = vystup == nullptr;
      break;
    }
    default:
      fEof = true;
      fb.isc_dsql_execute(status, tr.Handle(), &fHandle, dialekt, vstup);
      Kontroluj(status);
      break;
  }
}

bool TIBSQL::Next() {
  if (!fOpen) throw tChyba("The query is not open");
  if (fEof) return false;
  ISC_STATUS_ARRAY status = {};
  const ISC_STATUS vysledek = FbKlient().isc_dsql_fetch(
      status, &fHandle, static_cast<unsigned short>(Dialekt()), Sqlda(fVystup));
  // This return value marks the end of the cursor, so the status is not checked for it.
  if (vysledek == 100) {
    fEof = true;
    return false;
  }
  Kontroluj(status);
  return true;
}

void TIBSQL::Close() {
  if (!fOpen) return;
  // Flags are cleared before the free, so a failing close still leaves the cursor marked closed.
  fOpen = false;
  fEof = true;
  ISC_STATUS_ARRAY status = {};
  FbKlient().isc_dsql_free_statement(status, &fHandle, DSQL_close);
  Kontroluj(status);
}

void TIBSQL::PredKoncemTransakce() noexcept {
  try {
    Close();
  } catch (...) {
    // The transaction's end closes the cursor on the server in any case.
  }
}

void TIBSQL::TransakceZanikla() noexcept {
  PredKoncemTransakce();
  fTransaction = nullptr;
}

// Returns -1 when unprepared or for a type other than insert, update or delete. The
// isc_info_sql_records cluster nests count clusters: its length bounds the inner scan, clipped to
// the buffer, and a missing count for this type gives 0.
int TIBSQL::RowsAffected() {
  if (!Prepared()) return -1;
  char polozka = 0;
  switch (fTyp) {
    case isc_info_sql_stmt_insert:
      polozka = isc_info_req_insert_count;
      break;
    case isc_info_sql_stmt_update:
      polozka = isc_info_req_update_count;
      break;
    case isc_info_sql_stmt_delete:
      polozka = isc_info_req_delete_count;
      break;
    default:
      return -1;
  }
  const char polozky[] = {isc_info_sql_records, isc_info_end};
  char odpoved[64] = {};
  ISC_STATUS_ARRAY status = {};
  FbKlient().isc_dsql_sql_info(status, &fHandle, sizeof polozky, polozky, sizeof odpoved, odpoved);
  Kontroluj(status);
  if (odpoved[0] != isc_info_sql_records) return -1;
  const auto delka = static_cast<std::size_t>(FbKlient().isc_vax_integer(odpoved + 1, 2));
  int pocet = 0;
  if (!CtiPolozku(odpoved + 3, std::min(delka, sizeof odpoved - 3), polozka, pocet)) return 0;
  return pocet;
}

}  // namespace vendrel
