// The clock seam: code that plans or compares times asks a tHodiny for "now", so tests can
// fix the time instead of waiting. Implementations must be thread-safe.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/DatumCas.h"

namespace vendrel {

class tHodiny {
 public:
  virtual ~tHodiny() = default;
  // The current local wall-clock date-time, millisecond resolution.
  virtual tDatumCas Ted() const = 0;
};

// The machine's clock. The returned object lives for the whole process.
const tHodiny& SystemoveHodiny();

// A clock for tests that shows a set time until it is set again.
class tPevneHodiny : public tHodiny {
 public:
  explicit tPevneHodiny(tDatumCas aCas = 0) : fMs(NaMilisekundy(aCas)) {}
  tDatumCas Ted() const override { return ZMilisekund(fMs.load()); }
  void Nastav(tDatumCas aCas) { fMs.store(NaMilisekundy(aCas)); }

 private:
  std::atomic<std::int64_t> fMs;
};

}  // namespace vendrel
