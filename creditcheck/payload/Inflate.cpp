#include "creditcheck/Inflate.h"

#include <algorithm>
#include <utility>

#include "common/Chyba.h"
#include "common/Format.h"

namespace vendrel {
namespace {

constexpr std::size_t kPrvniB = std::size_t{4} << 20;  // first room for the result
constexpr std::size_t kMaxKrokB = 1u << 30;            // avail_in and avail_out are 32 bits wide

[[noreturn]] void ChybaZlib(int aKod) {
  throw tChyba(zError(aKod));
}

}  // namespace

tZlibInflate::tZlibInflate() {
  const int kod = inflateInit2(&fStrm, 15);
  if (kod != Z_OK) ChybaZlib(kod);
}

tZlibInflate::~tZlibInflate() {
  inflateEnd(&fStrm);
}

tZlibRozbalovac::tZlibRozbalovac(std::uint64_t aLimitB) : fLimitB(aLimitB) {}

void tZlibRozbalovac::Pridej(std::string_view aKomprimovana) {
  z_stream& s = fInflate.Stream();
  while (!aKomprimovana.empty() && !fKonec) {
    fNeco = true;
    const std::size_t n = std::min(kMaxKrokB, aKomprimovana.size());
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(aKomprimovana.data()));
    s.avail_in = static_cast<uInt>(n);
    aKomprimovana.remove_prefix(n);
    while (s.avail_in > 0) {
      // One byte of room beyond the limit is enough to tell that the stream exceeds it.
      const std::uint64_t zbyva = fLimitB - fCelkemB;
      const std::uint64_t povoleno = zbyva == UINT64_MAX ? zbyva : zbyva + 1;
      if (fCelkemB == fVysledek.Kapacita()) {
        // Doubles the block, but not past the limit.
        const std::uint64_t pridat =
            std::min<std::uint64_t>(std::max<std::uint64_t>(kPrvniB, fCelkemB), povoleno);
        fVysledek.Zvetsi(static_cast<std::size_t>(fCelkemB + pridat));
      }
      const std::uint64_t misto = std::min<std::uint64_t>(
          {fVysledek.Kapacita() - fCelkemB, povoleno, std::uint64_t{kMaxKrokB}});
      s.next_out = reinterpret_cast<Bytef*>(fVysledek.Data() + fCelkemB);
      s.avail_out = static_cast<uInt>(misto);
      const int kod = inflate(&s, Z_NO_FLUSH);
      fCelkemB += misto - s.avail_out;
      if (fCelkemB > fLimitB) {
        throw tChyba(Format("uncompressed data exceed the limit of %d bytes", {fLimitB}));
      }
      if (kod == Z_STREAM_END) {
        fKonec = true;
        break;
      }
      if (kod == Z_OK) continue;
      // No progress: with room left the input is spent, otherwise room is made above.
      if (kod == Z_BUF_ERROR) {
        if (s.avail_out == 0) continue;
        break;
      }
      if (kod == Z_NEED_DICT) throw tChyba("compressed data need a preset dictionary");
      ChybaZlib(kod);
    }
  }
  // The input and the output block may go away or move; zlib must not keep pointing at them.
  s.next_in = nullptr;
  s.avail_in = 0;
  s.next_out = nullptr;
  s.avail_out = 0;
}

void tZlibRozbalovac::Dokonci(tPametovyProud& aCil) {
  if (!fNeco) return;
  if (!fKonec) throw tChyba("unexpected end of compressed data");
  if (aCil.Size() == 0) {
    // The usual case, an empty destination, takes the block itself: a list of tens of MB is
    // never held twice.
    aCil.Prevezmi(std::move(fVysledek), static_cast<std::size_t>(fCelkemB));
    return;
  }
  const std::uint64_t konec = static_cast<std::uint64_t>(aCil.Position()) + fCelkemB;
  aCil.Reserve(static_cast<std::size_t>(
      std::max<std::uint64_t>(konec, static_cast<std::uint64_t>(aCil.Size()))));
  // With the room reserved the write cannot fail, so aCil gets all or nothing.
  aCil.Write(std::string_view(fVysledek.Data(), static_cast<std::size_t>(fCelkemB)));
}

void RozbalZlib(std::string_view aZlib, std::uint64_t aLimitB, tPametovyProud& aCil) {
  tZlibRozbalovac rozbalovac(aLimitB);
  rozbalovac.Pridej(aZlib);
  rozbalovac.Dokonci(aCil);
}

}  // namespace vendrel
