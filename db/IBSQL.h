// TIBSQL: one SQL statement with named parameters, prepared once and executed many times.
//
// With ParamCheck (default true) the text is scanned for ":name" markers (SkenerParametru.h);
// they are sent as "?" and bound by name: ParamByName gives the slot of a name, and a value set
// there goes to every marker of that name. ExecQuery prepares the statement on first use (in
// the connection's code page and dialect; "Empty query" for an empty text; statements that
// would start or end a transaction themselves are refused) and executes it with the current
// values: a select opens a cursor and fetches the first row, a procedure call returns its one
// output row into Fields, any other statement is one execute call. The statement stays
// prepared; executing again sends only the new values, and allocates nothing.
//
// Thread-safety: none; the thread of its connection.
//
// Ownership and lifetime: the object owns its statement handle, its parameter and field slots
// and their buffers; slots returned by ParamByName and Fields live until the statement is
// prepared again or destroyed. It references its transaction, which must be set before use;
// the connection is that transaction's DefaultDatabase. Changing the text or the transaction
// releases the prepared statement. Destroying the transaction or detaching the connection
// unbinds or unprepares the statement safely. Not movable: the client library keeps the address
// of the handle member.
#pragma once

#include <ibase.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/IBXSQLVAR.h"

namespace vendrel {

class TIBDatabase;
class TIBTransaction;

class TIBSQL {
 public:
  TIBSQL() = default;
  ~TIBSQL();
  TIBSQL(const TIBSQL&) = delete;
  TIBSQL& operator=(const TIBSQL&) = delete;

  TIBTransaction* Transaction() const { return fTransaction; }
  void SetTransaction(TIBTransaction* aTransakce);
  // The transaction's DefaultDatabase, or nullptr.
  TIBDatabase* Database() const;

  const std::string& SQL() const { return fSQL; }
  void SetSQL(const std::string& aText);

  bool ParamCheck() const { return fParamCheck; }
  void SetParamCheck(bool aHodnota);

  // The slot of the named parameter (name normalised: Zeme, zeme and ZEME are one, "Zeme" in
  // double quotes keeps its case). Prepares the statement first. Throws "Field "%s" not found"
  // for a name that no marker has.
  TIBXSQLVAR& ParamByName(std::string_view aNazev);
  // The parameter slots in order of first appearance (one per name; one per "?" written in the
  // text itself, unnamed). Prepares the statement first.
  int ParamCount();
  TIBXSQLVAR& Params(int aIndex);

  // Prepares within the transaction, starting it first when it is inactive and AllowAutoStart
  // allows it ("Transaction is not active" otherwise).
  void Prepare();
  bool Prepared() const { return fHandle != 0; }
  // Releases the prepared statement; the next use prepares it again.
  void FreeHandle() noexcept;

  void ExecQuery();
  // Fetches the next row of the open cursor; false (and Eof) at the end.
  bool Next();
  // True when no current row: after the last row, before any execution, or for a statement
  // that returns none.
  bool Eof() const { return fEof; }
  // Closes the open cursor, if any.
  void Close();
  bool Open() const { return fOpen; }

  // The output columns of the current row.
  int FieldCount() const { return static_cast<int>(fPole.size()); }
  TIBXSQLVAR& Fields(int aIndex);

  // The rows that the last execution inserted, updated or deleted, by the statement's kind;
  // -1 for other kinds and for a statement that is not prepared.
  int RowsAffected();

  // isc_info_sql_stmt_* of the prepared statement, 0 when not prepared.
  int SQLType() const { return fTyp; }

  // --- For the layer itself ---
  // The transaction is ending: close the cursor without throwing.
  void PredKoncemTransakce() noexcept;
  // The transaction goes away.
  void TransakceZanikla() noexcept;

 private:
  TIBDatabase& PripojenaDatabaze() const;
  TIBTransaction& PrirazenaTransakce() const;
  int Dialekt() const;
  void NastavPopisy();
  // The status check of the statement's connection (a stop request makes any failure a stop).
  void Kontroluj(const ISC_STATUS* aStatus) const;

  TIBTransaction* fTransaction = nullptr;
  std::string fSQL;
  bool fParamCheck = true;

  isc_stmt_handle fHandle = 0;
  TIBDatabase* fDatabaseHandle = nullptr;  // the connection the handle was allocated on
  int fTyp = 0;
  bool fOpen = false;
  bool fEof = true;

  std::vector<std::string> fNazvyZnacek;  // per marker, normalised
  std::unique_ptr<char[]> fVstup;         // XSQLDA of the markers
  std::unique_ptr<char[]> fVystup;        // XSQLDA of the output columns
  std::vector<std::unique_ptr<TIBXSQLVAR>> fParametry;
  std::vector<std::unique_ptr<TIBXSQLVAR>> fPole;
};

}  // namespace vendrel
