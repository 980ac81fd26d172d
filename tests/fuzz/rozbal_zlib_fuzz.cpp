// Wraps arbitrary bytes as the service receives them (Base64 in CREDITCHECK/DATA) and unpacks
// them; the result must agree with zlib's own one-shot inflation of the same bytes: the same
// bytes when the stream is whole and within the limit, a tChyba and nothing written otherwise
// (also for no bytes at all, which is no payload).
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/Chyba.h"
#include "creditcheck/Base64.h"
#include "creditcheck/CreditCheck.h"
#include "creditcheck/RozbalKomprimovanaData.h"

namespace {

constexpr std::size_t kLimitB = 4 << 20;

// zlib used plainly: true with the whole result when the stream ends within the limit.
bool Referencni(std::string_view aZlib, std::string& aVysledek) {
  if (aZlib.empty()) return false;  // no stream at all: an answer without a payload
  z_stream s{};
  if (inflateInit(&s) != Z_OK) std::abort();
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(aZlib.data()));
  s.avail_in = static_cast<uInt>(aZlib.size());
  int kod;
  char kus[4096];
  do {
    s.next_out = reinterpret_cast<Bytef*>(kus);
    s.avail_out = sizeof kus;
    kod = inflate(&s, Z_NO_FLUSH);
    aVysledek.append(kus, sizeof kus - s.avail_out);
  } while (kod == Z_OK && aVysledek.size() <= kLimitB);
  inflateEnd(&s);
  return kod == Z_STREAM_END && aVysledek.size() <= kLimitB;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  using namespace vendrel;
  const std::string_view zlib(reinterpret_cast<const char*>(aData), aSize);
  // No Base64 character at all would be an empty DATA text, which is a different failure.
  const std::string zdroj =
      "<CREDITCHECK><DATA>=" + KodujBase64(zlib, 76) + "</DATA></CREDITCHECK>";
  std::string ocekavano;
  const bool platny = Referencni(zlib, ocekavano);
  tPametovyProud cil;
  try {
    RozbalKomprimovanaData(zdroj, cil, kLimitB);
  } catch (const tChyba&) {
    if (platny || cil.Size() != 0) std::abort();
    return 0;
  }
  if (!platny || cil.Data() != ocekavano) std::abort();
  return 0;
}
