// Feeds arbitrary text to RozbalKomprimovanaData as the downloaded result. Failures
// must be tChyba and leave the destination untouched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/Chyba.h"
#include "creditcheck/RozbalKomprimovanaData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  using namespace vendrel;
  constexpr std::uint64_t kLimitB = 16
                                    << 20;  // keeps a decompression bomb within the fuzzer's memory
  tPametovyProud cil;
  cil.Write("x");
  try {
    RozbalKomprimovanaData(std::string_view(reinterpret_cast<const char*>(aData), aSize), cil,
                           kLimitB);
  } catch (const tChyba&) {
    if (cil.Data() != "x" || cil.Position() != 1) std::abort();
    return 0;
  }
  if (cil.Size() < 1 || cil.Data()[0] != 'x' || cil.Position() != cil.Size()) std::abort();
  return 0;
}
