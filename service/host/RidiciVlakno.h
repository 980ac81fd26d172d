// tRidiciVlakno: the service's control thread. It starts the service (ServiceStart), reports
// running, then takes control requests from its queue one at a time and runs the module's
// handler for each, reporting every status change; after a stop or shutdown it handles what is
// still queued without waiting and ends. No two handlers ever run at the same time, and a
// handler that blocks (stop waiting for a run) holds up the requests behind it, which stay
// queued in arrival order.
//
// An error escaping a handler is written to the journal as "Služba selhala na %s: %s" with the
// request's action word, and the previous status is reported again; the service keeps running.
// Once a stop or shutdown has been carried out, pause and continue are no longer carried out
// (a manager refuses them while the service stops).
//
// Thread-safety: Vloz, Stav and Skoncilo may be called from any thread; Start and WaitFor from
// the owner's thread. Ownership: the module and the status reporter are referenced and must
// outlive the object; the destructor waits for the thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "service/HlaseniStavu.h"
#include "service/VendrelCreditCheckImpService.h"

namespace vendrel {

// Control requests, numbered as the manager numbers its control codes.
enum class tPozadavekSluzby {
  Stop = 1,
  Pause = 2,
  Continue = 3,
  Interrogate = 4,
  Shutdown = 5,
};

// The word that names a request in the journal's failure lines ("stop", "pause", ...).
const char* SlovoPozadavku(tPozadavekSluzby aPozadavek);

class tRidiciVlakno {
 public:
  // aPoSkonceni runs on the control thread as its last action (the host wakes its signal wait
  // with it); it must not throw.
  tRidiciVlakno(TVendrelCreditCheckImpService& aModul, tHlaseniStavu& aHlaseni,
                std::function<void()> aPoSkonceni = {});
  ~tRidiciVlakno();
  tRidiciVlakno(const tRidiciVlakno&) = delete;
  tRidiciVlakno& operator=(const tRidiciVlakno&) = delete;

  // Starts the thread. REQUIRES: called once.
  void Start();
  // The control handler: queues the request and returns at once.
  void Vloz(tPozadavekSluzby aPozadavek);
  // Blocks until the thread has ended.
  void WaitFor();

  // The status last reported.
  tStavSluzby Stav() const { return fStav.load(); }
  bool Skoncilo() const { return fSkoncilo.load(); }
  // True once ServiceStart has succeeded.
  bool Spusteno() const { return fSpusteno.load(); }

 private:
  void Execute();
  void Zpracuj(tPozadavekSluzby aPozadavek);
  void Hlas(tStavSluzby aStav);
  // The next request; waits for one unless aCekat is false. False when there is none to take.
  bool Vezmi(tPozadavekSluzby& aPozadavek, bool aCekat);

  TVendrelCreditCheckImpService& fModul;
  tHlaseniStavu& fHlaseni;
  std::function<void()> fPoSkonceni;

  std::mutex fFrontaZamek;
  std::condition_variable fFrontaSignal;
  std::deque<tPozadavekSluzby> fFronta;

  bool fUkoncit = false;  // control thread only
  std::atomic<tStavSluzby> fStav{tStavSluzby::Stopped};
  std::atomic<bool> fSkoncilo{false};
  std::atomic<bool> fSpusteno{false};
  std::thread fVlakno;
};

}  // namespace vendrel
