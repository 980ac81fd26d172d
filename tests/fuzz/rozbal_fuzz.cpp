// Feeds arbitrary text to tCreditCheck::RozbalKomprimovanaData as the downloaded result. Failures
// must be tChyba and leave the destination untouched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/Chyba.h"
#include "creditcheck/CreditCheck.h"
#include "creditcheck/Nastaveni.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  using namespace vendrel;
  static const bool nastaveno = [] {
    tCreditCheckNastaveni n = CreditCheckNastaveni();
    n.MaxRozbalenoB = 16 << 20;  // keeps a decompression bomb within the fuzzer's memory
    NastavCreditCheckNastaveni(n);
    return true;
  }();
  (void)nastaveno;
  tPametovyProud cil;
  cil.Write("x");
  try {
    tCreditCheck::RozbalKomprimovanaData(
        std::string_view(reinterpret_cast<const char*>(aData), aSize), cil);
  } catch (const tChyba&) {
    if (cil.Data() != "x" || cil.Position() != 1) std::abort();
    return 0;
  }
  if (cil.Size() < 1 || cil.Data()[0] != 'x' || cil.Position() != cil.Size()) std::abort();
  return 0;
}
