/*
 * Implements the module's handlers over the single worker held in fOdbCreditCheck. Start replaces
 * any worker with a fresh one from the factory, and pause and continue only flip its paused flag.
 * Stop, shutdown and the destructor all go through UkonciVlakno, which terminates, waits for and
 * destroys the worker, so OdbCreditCheck() is null after any of them.
 */
#include "service/VendrelCreditCheckImpService.h"

#include <cstdint>

#include "common/Format.h"
#include "monitor/ZaznamZurnalu.h"

namespace vendrel {

TVendrelCreditCheckImpService::TVendrelCreditCheckImpService(tVytvorPracovnika aVytvorPracovnika)
    : fVytvorPracovnika(std::move(aVytvorPracovnika)) {
  // An empty factory falls back to a default-constructed worker.
  if (!fVytvorPracovnika) {
    fVytvorPracovnika = [] { return std::make_unique<tOdberatCreditCheckThread>(); };
  }
}

TVendrelCreditCheckImpService::~TVendrelCreditCheckImpService() {
  UkonciVlakno();
}

void TVendrelCreditCheckImpService::ServiceStart(bool& aStarted) {
  UkonciVlakno();  // a worker left from an earlier start
  fOdbCreditCheck = fVytvorPracovnika();
  fOdbCreditCheck->Start();
  aStarted = true;
}

void TVendrelCreditCheckImpService::ServiceStop(bool& aStopped) {
  UkonciVlakno();
  aStopped = true;
}

void TVendrelCreditCheckImpService::ServiceShutdown() {
  UkonciVlakno();
}

void TVendrelCreditCheckImpService::ServicePause(bool& aPaused) {
  // With no worker the request is still logged and reported as carried out.
  if (fOdbCreditCheck) fOdbCreditCheck->NastavPozastaveno(true);
  ZapisDoZurnalu(tPriorita::Upozorneni, "Služba pozastavena: nový běh importu se nespustí");
  aPaused = true;
}

void TVendrelCreditCheckImpService::ServiceContinue(bool& aContinued) {
  if (fOdbCreditCheck) fOdbCreditCheck->NastavPozastaveno(false);
  ZapisDoZurnalu(tPriorita::Upozorneni, "Služba obnovena");
  aContinued = true;
}

void TVendrelCreditCheckImpService::UkonciVlakno() {
  if (!fOdbCreditCheck) return;
  fOdbCreditCheck->Terminate();
  // Only a set callback bounds the wait; CekejNaKonec returns true at once for a worker whose
  // thread is not joinable.
  if (fPoLimitu && !fOdbCreditCheck->CekejNaKonec(fLimitUkonceni)) {
    ZapisDoZurnalu(tPriorita::Varovani,
                   Format("Vlákno služby neskončilo do %d ms po požadavku na ukončení; proces "
                          "končí bez něj (nepotvrzenou práci vrátí databázový server).",
                          {static_cast<std::int64_t>(fLimitUkonceni.count())}));
    fOdbCreditCheck->ZapisUkonceni();
    fPoLimitu();
  }
  fOdbCreditCheck->WaitFor();
  // The reset comes only after the join, so the worker's thread never outlives the object it runs
  // on.
  fOdbCreditCheck.reset();
}

}  // namespace vendrel
