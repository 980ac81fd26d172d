/*
 * Implements the IBSupp routines as thin wrappers over TIBDatabase, TIBTransaction and a local
 * TIBSQL per query, whose destructor releases the statement when the routine returns.
 */
#include "db/IBSupp.h"

#include "common/Format.h"
#include "db/IBSQL.h"
#include "db/Kontrakt.h"

namespace vendrel {
namespace {

// Runs a one-value query and reads its first column with aCti; closes the query on every
// path. A close that fails after a failure is dropped so that the first error is the one seen.
template <class T, class F>
T PrvniHodnota(TIBTransaction& aTransakce, const std::string& aSql, bool& aIsNull, F aCti) {
  TIBSQL dotaz;
  dotaz.SetTransaction(&aTransakce);
  dotaz.SetSQL(aSql);
  // Value-initialised, so a NULL or missing row returns 0 or a default tDatumCas.
  T hodnota{};
  try {
    dotaz.ExecQuery();
    // Eof is tested first, because with no row Fields(0) holds no current value.
    aIsNull = dotaz.Eof() || dotaz.Fields(0).IsNull();
    if (!aIsNull) hodnota = aCti(dotaz.Fields(0));
  } catch (...) {
    try {
      dotaz.Close();
    } catch (...) {
    }
    // The original exception is rethrown, not the one from Close.
    throw;
  }
  dotaz.Close();
  return hodnota;
}

}  // namespace

void IbConnect(TIBDatabase* aDatabase, const std::string& aServer, const std::string& aDatabaze,
               const std::string& aUzivatel, const std::string& aHeslo, const std::string& aRole) {
  if (aDatabase == nullptr) return;
  // Detaching first makes the new name and parameters apply to the attach at the end.
  aDatabase->SetConnected(false);
  aDatabase->SetLoginPrompt(false);
  // Plain concatenation with no separator added: "host:" and "/db.fdb" give "host:/db.fdb".
  aDatabase->SetDatabaseName(aServer + aDatabaze);
  aDatabase->SetSQLDialect(3);
  std::vector<std::string>& p = aDatabase->Params();
  p.clear();
  p.push_back(Format("user_name=%s", {aUzivatel}));
  p.push_back(Format("password=%s", {aHeslo}));
  p.push_back("lc_ctype=WIN1250");
  if (!aRole.empty()) p.push_back(Format("sql_role_name=%s", {aRole}));
  aDatabase->SetConnected(true);
}

std::unique_ptr<TIBTransaction> IbCreateTransaction(TIBDatabase* aDatabase, bool aReadOnly,
                                                    bool aConcurrency) {
  auto t = std::make_unique<TIBTransaction>();
  std::vector<std::string>& p = t->Params();
  p.clear();
  if (aConcurrency) {
    p = {"concurrency", "nowait"};
  } else {
    p = {"read_committed", "rec_version", "nowait"};
  }
  if (aReadOnly) p.push_back("read");
  // If IbDefaultDatabase is also null, the transaction has no connection and StartTransaction will
  // throw "No database assigned to the transaction".
  t->SetDefaultDatabase(aDatabase != nullptr ? aDatabase : IbDefaultDatabase.load());
  return t;
}

void IbCommit(TIBTransaction& aTransakce) {
  // On an inactive transaction this does nothing, where Commit would throw "Transaction is not
  // active".
  if (aTransakce.Active()) aTransakce.Commit();
}

void IbCommitRetaining(TIBTransaction& aTransakce) {
  if (aTransakce.Active()) aTransakce.CommitRetaining();
}

void IbRollback(TIBTransaction& aTransakce) {
  if (aTransakce.Active()) aTransakce.Rollback();
}

void IbRollbackRetaining(TIBTransaction& aTransakce) {
  if (aTransakce.Active()) aTransakce.RollbackRetaining();
}

std::int32_t IbSelectInteger(TIBTransaction& aTransakce, const std::string& aSql, bool& aIsNull) {
  return PrvniHodnota<std::int32_t>(aTransakce, aSql, aIsNull,
                                    [](TIBXSQLVAR& p) { return p.AsInteger(); });
}

std::int32_t IbSelectInteger(TIBTransaction& aTransakce, const std::string& aSql) {
  bool isNull = false;
  // This overload makes NULL and no row indistinguishable from a real 0.
  return IbSelectInteger(aTransakce, aSql, isNull);
}

tDatumCas IbSelectDateTime(TIBTransaction& aTransakce, const std::string& aSql, bool& aIsNull) {
  return PrvniHodnota<tDatumCas>(aTransakce, aSql, aIsNull,
                                 [](TIBXSQLVAR& p) { return p.AsDateTime(); });
}

tDatumCas IbSelectDateTime(TIBTransaction& aTransakce, const std::string& aSql) {
  bool isNull = false;
  return IbSelectDateTime(aTransakce, aSql, isNull);
}

std::int32_t IbExecSql(TIBTransaction& aTransakce, const std::string& aSql) {
  TIBSQL prikaz;
  prikaz.SetTransaction(&aTransakce);
  // With ParamCheck off the text reaches the server as written, ":" included.
  prikaz.SetParamCheck(false);
  prikaz.SetSQL(aSql);
  prikaz.ExecQuery();
  return prikaz.RowsAffected();
}

tDatumCas IbServerTime(TIBTransaction& aTransakce) {
  return IbSelectDateTime(aTransakce, kontrakt::kServerTime);
}

}  // namespace vendrel
