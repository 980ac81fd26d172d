// TIBTransaction: one transaction on one connection (DefaultDatabase).
//
// Params are the lines of the transaction parameter buffer, one code per line (concurrency,
// read_committed, rec_version, nowait, read, ...; a leading "isc_tpb_" is ignored); a
// transaction without "read" is read-write. SetActive(true) or StartTransaction starts it;
// Commit and Rollback end it; CommitRetaining and RollbackRetaining make the work so far durable
// (or undo it) and leave the transaction active. Each of the four fails with "Transaction is
// not active" on an inactive transaction. With AllowAutoStart (default true) a statement
// executed while the transaction is inactive starts it first; without, the statement fails with
// "Transaction is not active".
//
// Thread-safety: none; the thread of its connection.
//
// Ownership and lifetime: the object owns its transaction handle and references its connection
// and the statements bound to it. The destructor rolls back an active transaction without
// throwing and unbinds the statements. Ending the transaction closes the open cursors of its
// statements first; their prepared statements stay. Not movable: the client library keeps the
// address of the handle member.
#pragma once

#include <ibase.h>

#include <string>
#include <vector>

namespace vendrel {

class TIBDatabase;
class TIBSQL;

class TIBTransaction {
 public:
  TIBTransaction() = default;
  ~TIBTransaction();
  TIBTransaction(const TIBTransaction&) = delete;
  TIBTransaction& operator=(const TIBTransaction&) = delete;

  std::vector<std::string>& Params() { return fParams; }
  const std::vector<std::string>& Params() const { return fParams; }

  // The connection the transaction runs on; it must be attached before the transaction
  // starts. Cannot be changed while the transaction is active.
  TIBDatabase* DefaultDatabase() const { return fDatabase; }
  void SetDefaultDatabase(TIBDatabase* aDatabase);

  bool AllowAutoStart() const { return fAllowAutoStart; }
  void SetAllowAutoStart(bool aHodnota) { fAllowAutoStart = aHodnota; }

  bool Active() const { return fHandle != 0; }
  // true starts the transaction when it is inactive; false rolls it back when it is active.
  void SetActive(bool aAktivni);

  void StartTransaction();
  void Commit();
  void Rollback();
  void CommitRetaining();
  void RollbackRetaining();

  // --- For the layer itself ---
  isc_tr_handle* Handle() { return &fHandle; }
  // Makes sure a statement may run: starts the transaction when it is inactive and
  // AllowAutoStart allows it, otherwise throws "Transaction is not active".
  void ZajistiAktivni();
  void Registruj(TIBSQL* aPrikaz);
  void Odregistruj(TIBSQL* aPrikaz);
  // The connection detaches or goes away: releases what the statements prepared on it.
  void PredOdpojenim();
  void DatabazeZanikla() { fDatabase = nullptr; }

 private:
  using tVolaniTransakce = ISC_STATUS (*)(ISC_STATUS*, isc_tr_handle*);
  // Commit or rollback, retaining or not (aUvolnit: the transaction ends).
  void Ukonci(tVolaniTransakce aVolani, bool aUvolnit);
  std::string SestavTpb() const;
  void ZkontrolujAktivni() const;
  void ZavriKurzory() noexcept;

  std::vector<std::string> fParams;
  TIBDatabase* fDatabase = nullptr;
  bool fAllowAutoStart = true;
  isc_tr_handle fHandle = 0;
  std::vector<TIBSQL*> fPrikazy;
};

}  // namespace vendrel
