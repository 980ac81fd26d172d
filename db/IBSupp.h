// IBSupp: the support routines on top of the access layer. They configure and attach a
// connection from the service's settings, create transactions with the four fixed parameter
// sets, end transactions only when they are active, and run one-value queries and
// parameterless statements, each in a statement of its own that is released before the routine
// returns, on every path. Errors are those of the layer, passed on unchanged.
//
// Thread-safety: the routines keep no state of their own; a connection and its transactions
// belong to one thread. IbDefaultDatabase is read, never assigned, by the service.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "common/DatumCas.h"
#include "db/IBDatabase.h"
#include "db/IBTransaction.h"
#include "db/IbReadConnectionConfig.h"  // the settings IbConnect takes, read from Config.ini

namespace vendrel {

// The connection IbCreateTransaction uses when it is given none; initially none.
inline std::atomic<TIBDatabase*> IbDefaultDatabase{nullptr};

// Detaches aDatabase, configures it (connection string aServer + aDatabaze, dialect 3, no login
// prompt, parameters user_name, password, lc_ctype=WIN1250 and, for a non-empty role,
// sql_role_name) and attaches it. Does nothing for a null connection.
void IbConnect(TIBDatabase* aDatabase, const std::string& aServer, const std::string& aDatabaze,
               const std::string& aUzivatel, const std::string& aHeslo, const std::string& aRole);

// A new transaction, not started, on aDatabase (or IbDefaultDatabase when null):
//   read_committed, rec_version, nowait  (concurrency false)  or  concurrency, nowait (true),
//   followed by read when aReadOnly.
std::unique_ptr<TIBTransaction> IbCreateTransaction(TIBDatabase* aDatabase, bool aReadOnly,
                                                    bool aConcurrency);

// Commit, CommitRetaining, Rollback, RollbackRetaining when the transaction is active;
// otherwise nothing.
void IbCommit(TIBTransaction& aTransakce);
void IbCommitRetaining(TIBTransaction& aTransakce);
void IbRollback(TIBTransaction& aTransakce);
void IbRollbackRetaining(TIBTransaction& aTransakce);

// The first column of the first row of aSql (named markers are scanned as in TIBSQL). No row
// reads like NULL: aIsNull true and the value 0.
std::int32_t IbSelectInteger(TIBTransaction& aTransakce, const std::string& aSql, bool& aIsNull);
std::int32_t IbSelectInteger(TIBTransaction& aTransakce, const std::string& aSql);
// As above for a date-time, in whole seconds (fractions of a second dropped).
tDatumCas IbSelectDateTime(TIBTransaction& aTransakce, const std::string& aSql, bool& aIsNull);
tDatumCas IbSelectDateTime(TIBTransaction& aTransakce, const std::string& aSql);

// Executes aSql unchanged (a ":" in it is not a marker); the rows it affected (see
// TIBSQL::RowsAffected).
std::int32_t IbExecSql(TIBTransaction& aTransakce, const std::string& aSql);

// The server's current timestamp, in whole seconds.
tDatumCas IbServerTime(TIBTransaction& aTransakce);

}  // namespace vendrel
