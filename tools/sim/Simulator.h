// The substitute CreditCheck service: an HTTPS server on 127.0.0.1 that answers the SOAP
// requests of both countries (/cz/... and /sk/CreditCheckAktualizace.asmx) with generated
// lists or with the failure chosen for the country and operation, and offers POST /control
// and GET /stats to tests.
// Thread-safe: Zastav and Stav may be used from any thread while Bez runs on another. The
// object must outlive Bez; destroy it only after Bez has returned (or was never called).
#pragma once

#include <memory>

#include "tools/sim/Certifikat.h"
#include "tools/sim/Nastaveni.h"
#include "tools/sim/StavSluzby.h"

namespace vendrel::sim {

class tSimulator {
 public:
  // Loads the certificate and key; throws tChyba when they cannot be used. With aPodrobne
  // every request is logged as one line on standard error. Sets SIGPIPE to be ignored when
  // it still has its default action.
  tSimulator(const tCestyCertifikatu& aCertifikat, tNastaveni aNastaveni, bool aPodrobne);
  ~tSimulator();
  tSimulator(const tSimulator&) = delete;
  tSimulator& operator=(const tSimulator&) = delete;

  // Binds 127.0.0.1:aPort (0 = a free port) and returns the port. Throws tChyba on failure.
  int Navaz(int aPort);

  // Serves the bound port until Zastav is called. REQUIRES: Navaz succeeded.
  void Bez();

  // Ends Bez: stops accepting, wakes stalled responses and lets open requests finish.
  // Idempotent; may come before Bez starts, which then returns at once.
  void Zastav();

  tStavSluzby& Stav();

 private:
  struct tImpl;
  std::unique_ptr<tImpl> fImpl;
};

}  // namespace vendrel::sim
