#include "service/VendrelCreditCheckImpService.h"

#include "monitor/ZaznamZurnalu.h"

namespace vendrel {

TVendrelCreditCheckImpService::TVendrelCreditCheckImpService(tVytvorPracovnika aVytvorPracovnika)
    : fVytvorPracovnika(std::move(aVytvorPracovnika)) {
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
  fOdbCreditCheck->WaitFor();
  fOdbCreditCheck.reset();
}

}  // namespace vendrel
