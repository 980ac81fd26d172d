#include "creditcheck/Inflate.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#include "common/Chyba.h"
#include "common/Format.h"

namespace vendrel {
namespace {

constexpr std::size_t kKusB = 1 << 20;        // output is collected in pieces of this size
constexpr std::size_t kMaxVstupB = 1u << 30;  // avail_in is 32 bits wide

struct tKus {
  std::unique_ptr<char[]> data;
  std::size_t delka = 0;
};

[[noreturn]] void ChybaZlib(int aKod) {
  throw tChyba(zError(aKod));
}

}  // namespace

tZlibInflate::tZlibInflate() {
  const int kod = inflateInit2(&strm_, 15);
  if (kod != Z_OK) ChybaZlib(kod);
}

tZlibInflate::~tZlibInflate() {
  inflateEnd(&strm_);
}

void RozbalZlib(std::string_view aZlib, std::uint64_t aLimitB, tPametovyProud& aCil) {
  if (aZlib.empty()) return;

  tZlibInflate inflator;
  z_stream& s = inflator.Stream();
  std::vector<tKus> kusy;
  std::uint64_t celkem = 0;  // bytes inflated so far
  std::size_t podano = 0;    // bytes of aZlib handed to zlib so far

  for (;;) {
    if (s.avail_in == 0 && podano < aZlib.size()) {
      const std::size_t n = std::min(kMaxVstupB, aZlib.size() - podano);
      s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(aZlib.data() + podano));
      s.avail_in = static_cast<uInt>(n);
      podano += n;
    }
    if (s.avail_out == 0) {
      // One byte of room beyond the limit is enough to tell that the stream exceeds it.
      const std::uint64_t zbyva = aLimitB - celkem;
      const std::size_t velikost = zbyva >= kKusB ? kKusB : static_cast<std::size_t>(zbyva) + 1;
      try {
        kusy.push_back({std::unique_ptr<char[]>(new char[velikost]), 0});
      } catch (const std::bad_alloc&) {
        ChybaZlib(Z_MEM_ERROR);
      }
      s.next_out = reinterpret_cast<Bytef*>(kusy.back().data.get());
      s.avail_out = static_cast<uInt>(velikost);
    }
    const uInt predtim = s.avail_out;
    const int kod = inflate(&s, Z_NO_FLUSH);
    celkem += predtim - s.avail_out;
    kusy.back().delka += predtim - s.avail_out;
    if (celkem > aLimitB) {
      throw tChyba(Format("uncompressed data exceed the limit of %d bytes", {aLimitB}));
    }
    if (kod == Z_STREAM_END) break;
    switch (kod) {
      case Z_OK:
        continue;
      case Z_BUF_ERROR:
        // No progress possible: either room is needed (handled above) or the input is spent.
        if (s.avail_out == 0) continue;
        throw tChyba("unexpected end of compressed data");
      case Z_NEED_DICT:
        throw tChyba("compressed data need a preset dictionary");
      default:
        ChybaZlib(kod);
    }
  }
  const std::uint64_t konec = static_cast<std::uint64_t>(aCil.Position()) + celkem;
  try {
    aCil.Reserve(static_cast<std::size_t>(
        std::max<std::uint64_t>(konec, static_cast<std::uint64_t>(aCil.Size()))));
  } catch (const std::bad_alloc&) {
    ChybaZlib(Z_MEM_ERROR);
  }
  // With the room reserved the writes below cannot fail, so aCil gets all or nothing.
  for (const tKus& kus : kusy) aCil.Write(std::string_view(kus.data.get(), kus.delka));
}

}  // namespace vendrel
