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
// Besides Params, the buffer always carries isc_dpb_connect_timeout (ConnectTimeout): the
// seconds a remote attach waits for the server to accept the connection before it fails; the
// library's own default is 180 s. Embedded attaches ignore it.
//
// Thread-safety: none; a connection and everything made on it belong to one thread, with one
// exception: Preruseni may be called from any thread, also while a call of the owning thread
// runs on the connection.
//
// Ownership and lifetime: the object owns its attachment handle. Transactions whose
// DefaultDatabase it is and the statements on them register with it and are only referenced,
// never owned. Detaching (SetConnected(false) or the destructor) first rolls back every active
// transaction of the connection and releases the statements prepared on it, so no handle
// outlives the attachment. Commits are always explicit. The destructor never throws. The object
// cannot be copied or moved: the client library keeps the address of its handle member.
#pragma once

#include <ibase.h>

#include <atomic>
#include <string>
#include <vector>

namespace vendrel {

class TIBTransaction;

// The connect timeout of every connection, in seconds. A working server accepts within
// milliseconds even across a WAN (the accept comes before the authentication and any disk
// work), so this only bounds the wait for a server that is down or hangs.
inline constexpr int kConnectTimeout = 10;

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

  // Seconds a remote attach waits for the server to accept; default kConnectTimeout.
  int ConnectTimeout() const { return fConnectTimeout; }
  void SetConnectTimeout(int aSekundy) { fConnectTimeout = aSekundy; }

  // Cancels the operation that runs on the connection now (fb_cancel_operation with
  // fb_cancel_raise), from any thread. The interrupted call of the owning thread throws
  // tPreruseni; the connection and its transactions stay usable, so the owning thread can roll
  // back. Returns whether the library accepted the request: false when the connection is not
  // attached or the library refused it (embedded: nothing running). The request travels over
  // the connection's own socket: a server that no longer reads it never sees it, and the call
  // that waits for that server keeps waiting (see PreruseniTvrde).
  bool Preruseni() noexcept;
  // Closes the client side of the connection at once (fb_cancel_operation with
  // fb_cancel_abort), from any thread: the call that waits for the server fails at once with
  // tPreruseni, and so does every later call; the server rolls back what the connection left
  // uncommitted when it notices the connection is gone. For a server that stopped answering,
  // where Preruseni does not reach it. Returns whether the library accepted the request.
  bool PreruseniTvrde() noexcept;
  // True once Preruseni or PreruseniTvrde was called since the last attach.
  bool PreruseniPozadovano() const { return fPreruseno.load(); }

  // The transaction a statement given only the connection would use; not owned.
  TIBTransaction* DefaultTransaction() const { return fDefaultTransaction; }
  void SetDefaultTransaction(TIBTransaction* aTransakce) { fDefaultTransaction = aTransakce; }

  // --- For the layer itself ---
  isc_db_handle* Handle() { return &fHandle; }
  // The check after a call on the connection: a failure throws tPreruseni once a stop was
  // requested (whatever the library reports then: a cancelled statement, or a read error after
  // PreruseniTvrde), otherwise the tIBError of the status (VyhodIBError).
  void KontrolujStatus(const ISC_STATUS* aStatus) const;
  [[noreturn]] void VyhodChybu(const ISC_STATUS* aStatus) const;
  // Throws tPreruseni when a stop was requested: checked before a statement is executed, so
  // that a request that came between two calls (when the library has nothing to cancel) is
  // not lost.
  void KontrolujPreruseni() const;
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
  // The handle as other threads see it: published after the attach, withdrawn before the
  // detach. The library translates handle values through its own table, so a value that went
  // stale meanwhile gives an error rather than touching freed memory.
  std::atomic<isc_db_handle> fHandleProPreruseni{0};
  std::atomic<bool> fPreruseno{false};
  int fConnectTimeout = kConnectTimeout;
  bool fUtf8 = false;
};

}  // namespace vendrel
