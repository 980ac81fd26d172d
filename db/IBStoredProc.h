// TIBStoredProc: the call of an executable stored procedure, with its parameters by name.
//
// Set Transaction (and through it the connection) first, then StoredProcName: assigning a new
// name reads the procedure's parameters from RDB$PROCEDURE_PARAMETERS in a separate read-only
// transaction (attaching the connection if needed) and builds the call statement
// "Execute Procedure NAME(:P1, :P2)" from the input parameters. The first ParamByName or
// ExecProc prepares the call and creates the parameters: one output per output column, then
// one input per marker, all found by name without regard to letter case. ExecProc requires a
// value for every input ("Required Param value not set"), executes the call in the transaction
// and copies the single output row into the output parameters (NULL reads as 0 or empty text;
// CHAR values keep their trailing blanks), then releases the statement handle.
//
// Thread-safety: none; the thread of its connection.
//
// Ownership and lifetime: the object owns its call statement and its parameter slots; the
// parameters and their values stay readable until it is destroyed or given another name. The
// transaction is referenced and must outlive the calls made through it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/IBSQL.h"
#include "db/IBXSQLVAR.h"

namespace vendrel {

class TIBDatabase;
class TIBTransaction;

class TIBStoredProc {
 public:
  TIBStoredProc() = default;
  TIBStoredProc(const TIBStoredProc&) = delete;
  TIBStoredProc& operator=(const TIBStoredProc&) = delete;

  TIBTransaction* Transaction() const { return fVolani.Transaction(); }
  void SetTransaction(TIBTransaction* aTransakce);
  TIBDatabase* Database() const { return fVolani.Database(); }

  const std::string& StoredProcName() const { return fNazev; }
  void SetStoredProcName(const std::string& aNazev);

  // The input or output parameter of that name; "Parameter '%s' not found" otherwise.
  TIBXSQLVAR& ParamByName(std::string_view aNazev);

  void ExecProc();

  // The call statement as built from the procedure's parameters (empty before a name is set).
  const std::string& SQL() const { return fVolani.SQL(); }

 private:
  void SestavVolani();
  void Priprav();

  std::string fNazev;
  TIBSQL fVolani;
  bool fParametryVytvoreny = false;
  std::vector<std::unique_ptr<TIBXSQLVAR>> fVystupy;
  std::vector<std::unique_ptr<TIBXSQLVAR>> fVstupy;
};

}  // namespace vendrel
