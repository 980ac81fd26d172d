// tHlidacDatabaze: ends an import run's database call from a thread of its own, where the run's
// thread cannot, because it waits inside that call.
//
// - A stop (the run's stop token) while the run works in the database cancels the running call
//   (TIBDatabase::Preruseni: it ends with tPreruseni, the unit rolls back). A server that stopped
//   answering never hears that request: when the run has not left the database a grace period
//   after the stop (kLhutaPreruseni), the client side of the connection is closed
//   (PreruseniTvrde), which ends any call at once; the server undoes what was not committed.
// - Without a stop, one step of the run in the database (a staging row or batch, the import
//   procedure with the time store and commit, a query, the end) that takes longer than the limit
//   ([Import] DatabaseCallLimit) closes the connection the same way: a server that accepts and
//   never answers would otherwise hold the run for ever. Vyprselo() tells the run why its call
//   failed.
//
// The run tells where it is: in the database (the default), outside it (download, unpacking,
// parsing: tMimoDatabazi; those steps watch the stop themselves), or only cleaning up (rollback,
// commit, detach: Uklid; these are never cancelled softly, since a cancelled rollback would leave
// the transaction open on the server; the grace and the limit still apply).
//
// Thread-safety: Zije, Uklid, Prace and tMimoDatabazi belong to the run's thread; Vyprselo may be
// called from any thread. Lifetime: the database must outlive the watchdog; the destructor ends
// its thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

namespace vendrel {

class TIBDatabase;

// From a stop request until the connection is closed when the run is still in the database.
inline constexpr std::chrono::milliseconds kLhutaPreruseni{1500};

// The default of [Import] DatabaseCallLimit: a generous bound for the import procedure, which
// takes minutes on a list of a million rows.
inline constexpr int kVychoziLimitVolaniS = 1800;

class tHlidacDatabaze {
 public:
  tHlidacDatabaze(TIBDatabase& aDatabaze, std::stop_token aStop,
                  std::chrono::milliseconds aLimitVolani,
                  std::chrono::milliseconds aLhuta = kLhutaPreruseni);
  ~tHlidacDatabaze();
  tHlidacDatabaze(const tHlidacDatabaze&) = delete;
  tHlidacDatabaze& operator=(const tHlidacDatabaze&) = delete;

  // The run has made progress (a call returned); the limit counts from now.
  void Zije();
  // The run only rolls back, commits and disconnects from now on.
  void Uklid();
  // The run works in the database again (after the rollback of a unit that failed).
  void Prace();
  // True once the limit has closed the connection.
  bool Vyprselo() const { return fVyprselo.load(); }

  // The run works outside the database while it exists.
  class tMimoDatabazi {
   public:
    explicit tMimoDatabazi(tHlidacDatabaze& aHlidac) : fHlidac(aHlidac) {
      fHlidac.NastavStav(tStav::Mimo);
    }
    ~tMimoDatabazi() { fHlidac.NastavStav(tStav::Prace); }
    tMimoDatabazi(const tMimoDatabazi&) = delete;
    tMimoDatabazi& operator=(const tMimoDatabazi&) = delete;

   private:
    tHlidacDatabaze& fHlidac;
  };

 private:
  enum class tStav { Prace, Mimo, Uklid };
  using tHodiny = std::chrono::steady_clock;

  void NastavStav(tStav aStav);
  void Smycka();

  TIBDatabase& fDatabaze;
  std::stop_token fStop;
  const std::chrono::milliseconds fLimit;
  const std::chrono::milliseconds fLhuta;
  std::atomic<tStav> fStav{tStav::Prace};
  std::atomic<tHodiny::rep> fPosledni;  // time of the last progress
  std::atomic<bool> fVyprselo{false};
  std::mutex fZamek;
  std::condition_variable fSignal;
  bool fKonec = false;  // under fZamek
  std::thread fVlakno;  // last: started when everything above exists
};

}  // namespace vendrel
