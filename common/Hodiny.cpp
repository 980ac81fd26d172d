/*
 * The process-wide system clock is a function-local static built on first use; it reads
 * system_clock and converts the instant to local time.
 */
#include "common/Hodiny.h"

#include <chrono>

namespace vendrel {
namespace {

class tSystemoveHodiny final : public tHodiny {
 public:
  tDatumCas Ted() const override { return ZeSystemovehoCasu(std::chrono::system_clock::now()); }
};

}  // namespace

const tHodiny& SystemoveHodiny() {
  static const tSystemoveHodiny hodiny;
  return hodiny;
}

}  // namespace vendrel
