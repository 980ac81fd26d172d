/*
 * Runs the service module on its own thread. Start launches Execute, which reports StartPending
 * and calls ServiceStart; on success it reports Running and handles the requests that other
 * threads queue with Vloz, one by one in Zpracuj. A stop or shutdown ends the waiting, and what is
 * still queued is then drained without waiting. Each state change goes through Hlas to both fStav
 * and the status report. Failures go to the journal instead of leaving the thread, and fPoSkonceni
 * runs whenever the thread ends, started or not.
 */
#include "service/RidiciVlakno.h"

#include <exception>

#include "common/Chyba.h"
#include "common/Format.h"
#include "monitor/ZaznamZurnalu.h"

namespace vendrel {
namespace {

constexpr const char* kNeznamaChyba = "neznámá chyba";

void ZapisSelhani(const char* aSlovo, const char* aZprava) {
  ZapisDoZurnalu(tPriorita::Chyba, Format("Služba selhala na %s: %s", {aSlovo, aZprava}));
}

}  // namespace

const char* SlovoPozadavku(tPozadavekSluzby aPozadavek) {
  switch (aPozadavek) {
    case tPozadavekSluzby::Stop:
      return "stop";
    case tPozadavekSluzby::Pause:
      return "pause";
    case tPozadavekSluzby::Continue:
      return "continue";
    case tPozadavekSluzby::Interrogate:
      return "interrogate";
    case tPozadavekSluzby::Shutdown:
      return "shutdown";
  }
  // A value matching no case gets the same word as a failure in the request loop.
  return "execute";
}

tRidiciVlakno::tRidiciVlakno(TVendrelCreditCheckImpService& aModul, tHlaseniStavu& aHlaseni,
                             std::function<void()> aPoSkonceni)
    : fModul(aModul), fHlaseni(aHlaseni), fPoSkonceni(std::move(aPoSkonceni)) {}

tRidiciVlakno::~tRidiciVlakno() {
  WaitFor();
}

void tRidiciVlakno::Start() {
  // Assigning over a joinable std::thread would call std::terminate, so a second Start throws
  // instead.
  if (fVlakno.joinable()) throw tChyba("Řídicí vlákno služby již bylo spuštěno");
  fVlakno = std::thread([this] { Execute(); });
}

void tRidiciVlakno::WaitFor() {
  if (fVlakno.joinable()) fVlakno.join();
}

void tRidiciVlakno::Vloz(tPozadavekSluzby aPozadavek) {
  {
    std::lock_guard lock(fFrontaZamek);
    fFronta.push_back(aPozadavek);
  }
  fFrontaSignal.notify_one();
}

bool tRidiciVlakno::Vezmi(tPozadavekSluzby& aPozadavek, bool aCekat) {
  std::unique_lock lock(fFrontaZamek);
  // With aCekat false an empty queue returns false at once; the drain after a stop relies on this.
  if (aCekat) fFrontaSignal.wait(lock, [this] { return !fFronta.empty(); });
  if (fFronta.empty()) return false;
  aPozadavek = fFronta.front();
  fFronta.pop_front();
  return true;
}

void tRidiciVlakno::Hlas(tStavSluzby aStav) {
  fStav.store(aStav);
  fHlaseni.Hlas(aStav);
}

void tRidiciVlakno::Execute() {
  bool spusteno = false;
  try {
    Hlas(tStavSluzby::StartPending);
    // Set before the call so that ServiceStart can refuse the start by clearing it through its
    // reference; a throw counts as a refusal too.
    spusteno = true;
    fModul.ServiceStart(spusteno);
  } catch (const std::exception& e) {
    spusteno = false;
    ZapisSelhani("start", e.what());
  } catch (...) {
    spusteno = false;
    ZapisSelhani("start", kNeznamaChyba);
  }
  if (spusteno) {
    fSpusteno.store(true);
    try {
      Hlas(tStavSluzby::Running);
      tPozadavekSluzby p;
      while (!fUkoncit && Vezmi(p, true)) Zpracuj(p);
      while (Vezmi(p, false)) Zpracuj(p);
    } catch (const std::exception& e) {
      ZapisSelhani("execute", e.what());
    } catch (...) {
      ZapisSelhani("execute", kNeznamaChyba);
    }
  }
  fSkoncilo.store(true);
  if (fPoSkonceni) fPoSkonceni();
}

void tRidiciVlakno::Zpracuj(tPozadavekSluzby aPozadavek) {
  const tStavSluzby predchozi = fStav.load();
  // Once stopped or shut down, only Interrogate is still answered; every other request, including
  // those drained later, is dropped.
  if (fUkoncit && aPozadavek != tPozadavekSluzby::Interrogate) return;
  try {
    switch (aPozadavek) {
      case tPozadavekSluzby::Stop: {
        Hlas(tStavSluzby::StopPending);
        bool stopped = true;
        fModul.ServiceStop(stopped);
        // ServiceStop can veto by clearing stopped; the state before the request is then reported
        // again, for example Running, StopPending, Running.
        if (stopped) {
          fUkoncit = true;
        } else {
          Hlas(predchozi);
        }
        break;
      }
      case tPozadavekSluzby::Pause: {
        Hlas(tStavSluzby::PausePending);
        bool paused = true;
        fModul.ServicePause(paused);
        Hlas(paused ? tStavSluzby::Paused : predchozi);
        break;
      }
      case tPozadavekSluzby::Continue: {
        Hlas(tStavSluzby::ContinuePending);
        bool continued = true;
        fModul.ServiceContinue(continued);
        Hlas(continued ? tStavSluzby::Running : predchozi);
        break;
      }
      case tPozadavekSluzby::Shutdown:
        Hlas(tStavSluzby::StopPending);
        // The service ends even when the handler fails: the system is going down.
        fUkoncit = true;
        fModul.ServiceShutdown();
        break;
      case tPozadavekSluzby::Interrogate:
        Hlas(predchozi);
        break;
    }
  } catch (const std::exception& e) {
    // Shutdown stays at StopPending after a failure because fUkoncit is already set and the
    // service ends anyway.
    if (aPozadavek != tPozadavekSluzby::Shutdown) Hlas(predchozi);
    ZapisSelhani(SlovoPozadavku(aPozadavek), e.what());
  } catch (...) {
    if (aPozadavek != tPozadavekSluzby::Shutdown) Hlas(predchozi);
    ZapisSelhani(SlovoPozadavku(aPozadavek), kNeznamaChyba);
  }
}

}  // namespace vendrel
