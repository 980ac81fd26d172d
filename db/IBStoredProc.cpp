/*
 * Builds and runs a stored procedure call on top of one inner TIBSQL. SetStoredProcName resets
 * everything and, once a connection is reachable, SestavVolani reads the input names in a
 * throwaway transaction and writes the call text. Priprav prepares that text and copies the
 * description of each output column and input marker into slots owned here, so they outlive the
 * statement slots. ExecProc copies the input values into the markers by position, runs the call,
 * copies the outputs back and frees the handle on every path past that point.
 */
#include "db/IBStoredProc.h"

#include "common/Chyba.h"
#include "common/Format.h"
#include "common/Kodovani.h"
#include "db/IBDatabase.h"
#include "db/IBTransaction.h"
#include "db/Kontrakt.h"
#include "db/SkenerParametru.h"

namespace vendrel {
namespace {

// aText as the contents of a string literal: every quote doubled.
std::string DoLiteralu(std::string_view aText) {
  // Example: A'B becomes A''B, so the closing quote that follows stays the end of the literal.
  std::string v;
  v.reserve(aText.size());
  for (char c : aText) {
    v += c;
    if (c == '\'') v += '\'';
  }
  return v;
}

// Only ' ' is removed. The names read in SestavVolani arrive padded with blanks, which would
// otherwise end up inside the quoted identifier.
std::string_view BezKoncovychMezer(std::string_view aText) {
  while (!aText.empty() && aText.back() == ' ') aText.remove_suffix(1);
  return aText;
}

// A name as ParamByName compares it: trimmed, without enclosing double quotes.
std::string_view HledanyNazev(std::string_view aNazev) {
  // Example: ` "Zeme" ` gives Zeme. A lone `"` is kept, because the size test needs two
  // characters.
  aNazev = OrizniRidici(aNazev);
  if (aNazev.size() >= 2 && aNazev.front() == '"' && aNazev.back() == '"') {
    aNazev = aNazev.substr(1, aNazev.size() - 2);
  }
  return aNazev;
}

}  // namespace

void TIBStoredProc::SetTransaction(TIBTransaction* aTransakce) {
  // The same transaction is a no-op, so the prepared call and the created parameters survive.
  if (aTransakce == fVolani.Transaction()) return;
  fVolani.SetTransaction(aTransakce);
}

void TIBStoredProc::SetStoredProcName(const std::string& aNazev) {
  // Re-assigning the current name keeps the parameters and the values already set in them.
  if (aNazev == fNazev) return;
  // Emptying the text releases the prepared call, and the cleared flag makes Priprav create the
  // slots again.
  fVolani.SetSQL(std::string());
  fVstupy.clear();
  fVystupy.clear();
  fParametryVytvoreny = false;
  fNazev = aNazev;
  // With no connection yet, the empty text tells Priprav to build the call later.
  if (!fNazev.empty() && Database() != nullptr) SestavVolani();
}

void TIBStoredProc::SestavVolani() {
  TIBDatabase& db = *Database();
  if (!db.Connected()) db.SetConnected(true);
  const int dialekt = db.SQLDialect();
  const std::string nazev = NormalizujNazev(fNazev, dialekt);

  std::vector<std::string> vstupy;
  {
    // The metadata read runs in its own read-only transaction, so the object's transaction is not
    // started. dotaz is declared after it and so is destroyed first, while the transaction still
    // exists.
    TIBTransaction cteni;
    cteni.SetDefaultDatabase(&db);
    cteni.Params() = {"read_committed", "rec_version", "nowait", "read"};
    cteni.StartTransaction();
    TIBSQL dotaz;
    dotaz.SetTransaction(&cteni);
    // The name is written into a literal: its quotes are doubled so that it cannot end it.
    dotaz.SetSQL(std::string(kontrakt::kParametryProcedury) + DoLiteralu(nazev) + "'" +
                 kontrakt::kParametryProceduryKonec);
    dotaz.ExecQuery();
    while (!dotaz.Eof()) {
      // Only rows whose second column is 0 become markers; all other rows are skipped.
      if (dotaz.Fields(1).AsInteger() == 0) {
        vstupy.emplace_back(BezKoncovychMezer(dotaz.Fields(0).AsString()));
      }
      dotaz.Next();
    }
    dotaz.Close();
    cteni.Commit();
  }

  std::string text = std::string(kontrakt::kVolaniProcedury) + CitujIdentifikator(nazev, dialekt);
  // A procedure with no inputs gets no parentheses; with inputs A and B the call ends in (:A, :B)
  // with each name quoted.
  if (!vstupy.empty()) {
    text += '(';
    for (std::size_t i = 0; i < vstupy.size(); ++i) {
      if (i > 0) text += ", ";
      text += ':';
      // The quoted marker name keeps its case when TIBSQL scans it.
      text += CitujIdentifikator(vstupy[i], dialekt);
    }
    text += ')';
  }
  fVolani.SetSQL(text);
}

void TIBStoredProc::Priprav() {
  if (fNazev.empty()) throw tChyba("No Stored Procedure Name assigned");
  TIBDatabase* db = Database();
  if (db == nullptr) throw tChyba("Database not assigned");
  if (!db->Connected()) db->SetConnected(true);
  // A name assigned before the transaction was set: the call is built now.
  if (fVolani.SQL().empty()) SestavVolani();
  if (!fVolani.Prepared()) fVolani.Prepare();
  // The slots are created once. Later calls only prepare again after ExecProc has freed the
  // handle.
  if (fParametryVytvoreny) return;
  // Outputs are appended before inputs, and ParamByName searches in the same order, so a name
  // present in both resolves to the output.
  for (int i = 0; i < fVolani.FieldCount(); ++i) {
    TIBXSQLVAR& pole = fVolani.Fields(i);
    fVystupy.push_back(std::make_unique<TIBXSQLVAR>(pole.Name(), db->Utf8()));
    fVystupy.back()->PrevezmiPopis(pole);
  }
  for (int i = 0; i < fVolani.ParamCount(); ++i) {
    TIBXSQLVAR& znacka = fVolani.Params(i);
    fVstupy.push_back(std::make_unique<TIBXSQLVAR>(znacka.Name(), db->Utf8()));
    fVstupy.back()->PrevezmiPopis(znacka);
  }
  fParametryVytvoreny = true;
}

TIBXSQLVAR& TIBStoredProc::ParamByName(std::string_view aNazev) {
  // Once the parameters exist they are only looked up: reading the outputs after ExecProc
  // (which released the statement) neither prepares the call again nor needs the transaction.
  if (!fParametryVytvoreny) Priprav();
  const std::string_view hledany = HledanyNazev(aNazev);
  for (auto* seznam : {&fVystupy, &fVstupy}) {
    for (auto& p : *seznam) {
      if (StejneBezVelikostiAscii(p->Name(), hledany)) return *p;
    }
  }
  // The message shows the name as passed, not trimmed.
  throw tChyba(Format("Parameter '%s' not found", {aNazev}));
}

void TIBStoredProc::ExecProc() {
  if (fNazev.empty()) throw tChyba("No Stored Procedure Name assigned");
  TIBTransaction* tr = Transaction();
  if (tr == nullptr) throw tChyba("Transaction not assigned");
  TIBDatabase* db = Database();
  if (db == nullptr) throw tChyba("Database not assigned");
  if (!db->Connected()) db->SetConnected(true);
  // The transaction is started, or refused, before Priprav prepares within it.
  tr->ZajistiAktivni();
  Priprav();

  // Declared after Priprav, so a failed prepare leaves the handle as it is.
  struct tUvolneni {
    TIBSQL& Volani;
    ~tUvolneni() { Volani.FreeHandle(); }
  } uvolneni{fVolani};

  for (const auto& p : fVstupy) {
    // Every input is checked before any value is copied, so a missing one leaves the markers
    // untouched.
    if (!p->Nastaveno()) throw tChyba("Required Param value not set");
  }
  for (std::size_t i = 0; i < fVstupy.size(); ++i) {
    // Index i matches because fVstupy was filled in ParamCount order.
    fVolani.Params(static_cast<int>(i)).PrevezmiHodnotu(*fVstupy[i]);
  }
  fVolani.ExecQuery();
  for (std::size_t i = 0; i < fVystupy.size(); ++i) {
    fVystupy[i]->PrevezmiHodnotu(fVolani.Fields(static_cast<int>(i)));
  }
}

}  // namespace vendrel
