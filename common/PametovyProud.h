// A growable in-memory byte stream with a position, the destination of the unpacked payload
// and the source of the item lists. Writing at the position overwrites and extends; reading
// advances the position. The bytes live in one mapped block (tMapovanaPamet): an unpacked list
// of tens of MB grows without copies, leaves no heap behind when it goes, and a finished block
// can be handed over whole (Prevezmi). Not thread-safe: one owner at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "common/MapovanaPamet.h"

namespace vendrel {

class tPametovyProud {
 public:
  tPametovyProud() = default;
  tPametovyProud(const tPametovyProud&) = delete;
  tPametovyProud& operator=(const tPametovyProud&) = delete;

  std::int64_t Size() const { return static_cast<std::int64_t>(fVelikost); }
  std::int64_t Position() const { return static_cast<std::int64_t>(fPos); }
  void SetPosition(std::int64_t aPozice) {
    fPos = static_cast<std::size_t>(std::clamp<std::int64_t>(aPozice, 0, Size()));
  }

  // Reserves room for a known final size so that the writes that follow do not reallocate.
  // Throws tChyba ("insufficient memory") when the kernel refuses the room.
  void Reserve(std::size_t aKapacita) { fBlok.Zvetsi(aKapacita); }

  void Write(std::string_view aBajty) {
    if (aBajty.empty()) return;
    const std::size_t konec = fPos + aBajty.size();
    if (konec > fBlok.Kapacita()) fBlok.Zvetsi(std::max(konec, 2 * fBlok.Kapacita()));
    std::memcpy(fBlok.Data() + fPos, aBajty.data(), aBajty.size());
    fPos = konec;
    fVelikost = std::max(fVelikost, konec);
  }

  // Replaces the whole content by the first aDelka bytes of aBlok, without copying them; the
  // position moves to the end, as after writing them.
  void Prevezmi(tMapovanaPamet&& aBlok, std::size_t aDelka) {
    fBlok = std::move(aBlok);
    fVelikost = fPos = std::min(aDelka, fBlok.Kapacita());
  }

  // Reads up to aPocet bytes from the position and advances it.
  std::string_view Read(std::size_t aPocet) {
    const std::size_t n = std::min(aPocet, fVelikost - fPos);
    const std::string_view v(fBlok.Data() + fPos, n);
    fPos += n;
    return v;
  }

  // The bytes from the position to the end; the position moves to the end.
  std::string_view ReadToEnd() { return Read(fVelikost - fPos); }

  // All bytes, whatever the position.
  std::string_view Data() const { return {fBlok.Data(), fVelikost}; }

  void Clear() { fVelikost = fPos = 0; }

 private:
  tMapovanaPamet fBlok;
  std::size_t fVelikost = 0;
  std::size_t fPos = 0;
};

}  // namespace vendrel
