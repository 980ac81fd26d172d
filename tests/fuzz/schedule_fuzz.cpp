// Feeds arbitrary text to tSeznamCasu::PridejZTextu and checks the list's invariants.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "service/SeznamCasu.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  using namespace vendrel;
  tSeznamCasu s;
  s.PridejZTextu(std::string_view(reinterpret_cast<const char*>(aData), aSize));
  // Times must lie in [0, 1) and never decrease.
  double predchozi = 0;
  for (const double cas : s) {
    if (!(cas >= 0 && cas < 1) || cas < predchozi) std::abort();
    predchozi = cas;
  }
  const std::string text = s.AsString();
  // The text length must be six characters per time less one, e.g. 17 for three; empty when there
  // are none.
  if (text.size() != (s.Count() == 0 ? 0 : s.Count() * 6 - 1)) std::abort();

  const tPevneHodiny hodiny(EncodeDateTime({2024, 3, 1, 12, 0, 0, 0}));
  const tDatumCas dalsi = s.NajdiNejblizsiDatumACas(hodiny);
  // The next time must fall after the clock's fixed now and within one day; none gives -1.
  if (s.Count() == 0 ? dalsi != -1 : !(dalsi > hodiny.Ted() && dalsi <= hodiny.Ted() + 1)) {
    std::abort();
  }
  return 0;
}
