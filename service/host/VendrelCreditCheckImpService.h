// TVendrelCreditCheckImpService: the service module. It carries the service's identity (name,
// display name, description) and the handlers that map the manager's requests onto the one
// worker: start creates and starts it, pause and continue set its paused flag, stop and
// shutdown terminate it and wait until its thread body has returned.
//
// Thread-safety: the handlers are called on the control thread only, one at a time (the
// worker's own flags are thread-safe). OdbCreditCheck may be read by the control thread.
// Ownership: the module owns the worker from ServiceStart to UkonciVlakno; the destructor ends
// a worker that is still there.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "service/OdberatCreditCheckThread.h"

namespace vendrel {

class TVendrelCreditCheckImpService {
 public:
  // The service name (also the unit's name without ".service").
  static constexpr const char* Name = kNazevSluzby;
  static constexpr const char* DisplayName = "Vendrel - CreditCheck import service";
  static constexpr const char* Description =
      "Zajišťuje pro aplikaci Vendrel import dat o odběratelích z databáze CreditCheck";

  // Makes a new worker, created suspended. The default reads Config.ini beside the executable.
  using tVytvorPracovnika = std::function<std::unique_ptr<tOdberatCreditCheckThread>()>;

  explicit TVendrelCreditCheckImpService(tVytvorPracovnika aVytvorPracovnika = {});
  ~TVendrelCreditCheckImpService();
  TVendrelCreditCheckImpService(const TVendrelCreditCheckImpService&) = delete;
  TVendrelCreditCheckImpService& operator=(const TVendrelCreditCheckImpService&) = delete;

  // Each handler receives its out flag preset to true; false tells the control thread that the
  // request was not carried out. Errors are thrown.
  void ServiceStart(bool& aStarted);
  void ServiceStop(bool& aStopped);
  void ServicePause(bool& aPaused);
  void ServiceContinue(bool& aContinued);
  void ServiceShutdown();

  // Bounds the wait for the worker on stop and shutdown: when its thread body has not returned
  // aLimit after the request (an attach, which cannot be cancelled, may take up to its connect
  // timeout), the protocol gets its closing lines and aPoLimitu is called: the host ends the
  // process there (a database server rolls back what the lost connection left uncommitted).
  // Should aPoLimitu return, the wait goes on without a limit. Without this: no limit.
  void NastavLimitUkonceni(std::chrono::milliseconds aLimit, std::function<void()> aPoLimitu) {
    fLimitUkonceni = aLimit;
    fPoLimitu = std::move(aPoLimitu);
  }

  // The worker, or nullptr when none runs.
  tOdberatCreditCheckThread* OdbCreditCheck() const { return fOdbCreditCheck.get(); }

 private:
  // Terminates the worker, waits for it (see NastavLimitUkonceni) and destroys it.
  void UkonciVlakno();

  tVytvorPracovnika fVytvorPracovnika;
  std::unique_ptr<tOdberatCreditCheckThread> fOdbCreditCheck;
  std::chrono::milliseconds fLimitUkonceni{0};
  std::function<void()> fPoLimitu;
};

}  // namespace vendrel
