// TIBDatabase: one connection (attachment) to a Firebird database through the client library.
//
// Configure DatabaseName, SQLDialect and Params while detached, then SetConnected(true). The
// attach loads the client library if this process has not loaded it yet, builds the database
// parameter buffer from Params (one string item per non-blank "name=value" line: user_name,
// password, lc_ctype, sql_role_name, with or without the prefix "isc_dpb_"; values in
// Windows-1250, at most 255 bytes each), attaches and then lowers SQLDialect to the database's
// own dialect when that is lower. "lc_ctype" selects the character set of all text exchanged
// on the connection; without it the character set is NONE and text is taken as Windows-1250.
//
// Thread-safety: none; a connection and everything made on it belong to one thread.
//
// Ownership and lifetime: the object owns its attachment handle. Transactions whose
// DefaultDatabase it is and the statements on them register with it and are only referenced,
// never owned. Detaching (SetConnected(false) or the destructor) first rolls back every active
// transaction of the connection and releases the statements prepared on it, so no handle
// outlives the attachment. Commits are always explicit. The destructor never throws. The object
// cannot be copied or moved: the client library keeps the address of its handle member.
#pragma once

#include <ibase.h>

#include <string>
#include <vector>

namespace vendrel {

class TIBTransaction;

class TIBDatabase {
 public:
  TIBDatabase() = default;
  ~TIBDatabase();
  TIBDatabase(const TIBDatabase&) = delete;
  TIBDatabase& operator=(const TIBDatabase&) = delete;

  // The connection string: a server prefix ("host:") directly followed by the database path or
  // alias; a path alone opens the file with the embedded engine.
  const std::string& DatabaseName() const { return fDatabaseName; }
  void SetDatabaseName(const std::string& aNazev);

  // Kept for the callers that set it; this layer never asks anybody for credentials, they come
  // from Params only.
  bool LoginPrompt() const { return fLoginPrompt; }
  void SetLoginPrompt(bool aHodnota) { fLoginPrompt = aHodnota; }

  // The SQL dialect of every statement on the connection; default 3.
  int SQLDialect() const { return fSQLDialect; }
  void SetSQLDialect(int aDialekt);

  // The connection parameters, lines "name=value"; read when attaching.
  std::vector<std::string>& Params() { return fParams; }
  const std::vector<std::string>& Params() const { return fParams; }

  bool Connected() const { return fHandle != 0; }
  // true attaches (a failed attach leaves the connection detached), false detaches; setting
  // the current state does nothing.
  void SetConnected(bool aPripojit);

  // The transaction a statement given only the connection would use; not owned.
  TIBTransaction* DefaultTransaction() const { return fDefaultTransaction; }
  void SetDefaultTransaction(TIBTransaction* aTransakce) { fDefaultTransaction = aTransakce; }

  // --- For the layer itself ---
  isc_db_handle* Handle() { return &fHandle; }
  // The connection exchanges text in UTF-8 (lc_ctype UTF8) rather than Windows-1250.
  bool Utf8() const { return fUtf8; }
  // Converts UTF-8 text to the connection's code page.
  std::string DoKodovani(const std::string& aText) const;
  void Registruj(TIBTransaction* aTransakce);
  void Odregistruj(TIBTransaction* aTransakce);

 private:
  std::string SestavDpb();
  void Odpoj(bool aTise);

  std::string fDatabaseName;
  bool fLoginPrompt = true;
  int fSQLDialect = 3;
  std::vector<std::string> fParams;
  TIBTransaction* fDefaultTransaction = nullptr;
  std::vector<TIBTransaction*> fTransakce;
  isc_db_handle fHandle = 0;
  bool fUtf8 = false;
};

}  // namespace vendrel
