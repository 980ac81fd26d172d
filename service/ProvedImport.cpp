// PLACEHOLDER: the import run replaces this file. Until then every run fails with the message
// below, which the worker writes to the protocol like any other run error.
#include "common/Chyba.h"
#include "service/OdberatCreditCheckThread.h"

namespace vendrel {

void tOdberatCreditCheckThread::ProvedImport() {
  throw tChyba("Import dat zatím není k dispozici");
}

}  // namespace vendrel
