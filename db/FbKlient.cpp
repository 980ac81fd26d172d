#include "db/FbKlient.h"

#include <dlfcn.h>
#include <signal.h>
#include <ucontext.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "common/Chyba.h"
#include "common/Format.h"

namespace vendrel {
namespace {

std::mutex gZamek;
std::string gSoubor = kSouborFbKlienta;  // guarded by gZamek
std::atomic<const tFbKlient*> gKlient{nullptr};
struct sigaction gPredchozi {};  // the SIGFPE action before ours; written once, before it runs

// The Firebird 3 client can leave a thread's floating-point environment with every exception
// unmasked: after the server has gone, isc_detach_database restores an environment it never
// saved (seen as MXCSR 0), and the client's own next conversion of a time to double then traps
// with SIGFPE instead of rounding. This handler masks the floating-point exceptions again in
// the interrupted thread and lets the instruction run once more. Any other SIGFPE (an integer
// division by zero) goes back to the previous action, which then handles it as it would have.
void MaskujVyjimkyFpu(int aSignal, siginfo_t* aInfo, void* aKontext) {
  auto* kontext = static_cast<ucontext_t*>(aKontext);
  const bool plovouci = aInfo->si_code == FPE_FLTDIV || aInfo->si_code == FPE_FLTOVF ||
                        aInfo->si_code == FPE_FLTUND || aInfo->si_code == FPE_FLTRES ||
                        aInfo->si_code == FPE_FLTINV || aInfo->si_code == FPE_FLTSUB;
  if (!plovouci || kontext == nullptr || kontext->uc_mcontext.fpregs == nullptr) {
    sigaction(aSignal, &gPredchozi, nullptr);
    return;  // the instruction faults again, under the previous action
  }
  auto* fpu = kontext->uc_mcontext.fpregs;
  fpu->mxcsr = (fpu->mxcsr | 0x1F80u) & ~0x3Fu;                  // SSE: all masked, no flags raised
  fpu->cwd = static_cast<decltype(fpu->cwd)>(fpu->cwd | 0x3Fu);  // x87: all masked
  fpu->swd = static_cast<decltype(fpu->swd)>(fpu->swd & ~0x80FFu);  // x87: no pending ones
}

void ChranPredVyjimkamiFpu() {
  struct sigaction akce {};
  akce.sa_sigaction = &MaskujVyjimkyFpu;
  akce.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&akce.sa_mask);
  sigaction(SIGFPE, &akce, &gPredchozi);
}

}  // namespace

const tFbKlient& NactiFbKlienta() {
  if (const tFbKlient* k = gKlient.load(std::memory_order_acquire)) return *k;
  std::lock_guard<std::mutex> zamek(gZamek);
  if (const tFbKlient* k = gKlient.load(std::memory_order_relaxed)) return *k;

  void* knihovna = dlopen(gSoubor.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (knihovna == nullptr) {
    throw tChyba(
        Format("InterBase library %s not found in the path. Please install InterBase to use this "
               "functionality",
               {gSoubor}));
  }
  auto klient = std::make_unique<tFbKlient>();
  const char* chybi = nullptr;
  std::string chyba;
#define VENDREL_FB_NACTI(f)                                                    \
  if (chybi == nullptr) {                                                      \
    dlerror();                                                                 \
    klient->f = reinterpret_cast<decltype(klient->f)>(dlsym(knihovna, #f));    \
    if (klient->f == nullptr) {                                                \
      chybi = #f;                                                              \
      const char* text = dlerror();                                            \
      chyba = text != nullptr ? text : std::string("undefined symbol: ") + #f; \
    }                                                                          \
  }
  VENDREL_FB_FUNKCE(VENDREL_FB_NACTI)
#undef VENDREL_FB_NACTI
  if (chybi != nullptr) {
    dlclose(knihovna);
    throw tChyba(chyba);
  }
  // The library and its table stay for the rest of the process, as the handles made through
  // them may be used until then.
  const tFbKlient* k = klient.release();
  ChranPredVyjimkamiFpu();
  gKlient.store(k, std::memory_order_release);
  return *k;
}

const tFbKlient& FbKlient() {
  return *gKlient.load(std::memory_order_acquire);
}

void NastavSouborFbKlienta(const std::string& aSoubor) {
  std::lock_guard<std::mutex> zamek(gZamek);
  gSoubor = aSoubor;
}

}  // namespace vendrel
