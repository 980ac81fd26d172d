#include "db/FbKlient.h"

#include <dlfcn.h>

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
