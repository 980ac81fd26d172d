// A growable in-memory byte stream with a position, the destination of the unpacked payload
// and the source of the item lists. Writing at the position overwrites and extends; reading
// advances the position. Not thread-safe: one owner at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vendrel {

class tPametovyProud {
 public:
  tPametovyProud() = default;
  tPametovyProud(const tPametovyProud&) = delete;
  tPametovyProud& operator=(const tPametovyProud&) = delete;

  std::int64_t Size() const { return static_cast<std::int64_t>(fData.size()); }
  std::int64_t Position() const { return static_cast<std::int64_t>(fPos); }
  void SetPosition(std::int64_t aPozice) {
    fPos = static_cast<std::size_t>(std::clamp<std::int64_t>(aPozice, 0, Size()));
  }

  // Reserves room for a known final size so that the writes that follow do not reallocate.
  void Reserve(std::size_t aKapacita) { fData.reserve(aKapacita); }

  void Write(std::string_view aBajty) {
    const std::size_t prepsat = std::min(aBajty.size(), fData.size() - fPos);
    fData.replace(fPos, prepsat, aBajty.data(), prepsat);
    fData.append(aBajty.data() + prepsat, aBajty.size() - prepsat);
    fPos += aBajty.size();
  }

  // Reads up to aPocet bytes from the position and advances it.
  std::string_view Read(std::size_t aPocet) {
    const std::size_t n = std::min(aPocet, fData.size() - fPos);
    std::string_view v(fData.data() + fPos, n);
    fPos += n;
    return v;
  }

  // The bytes from the position to the end; the position moves to the end.
  std::string_view ReadToEnd() { return Read(fData.size() - fPos); }

  // All bytes, whatever the position.
  std::string_view Data() const { return fData; }

  void Clear() {
    fData.clear();
    fPos = 0;
  }

 private:
  std::string fData;
  std::size_t fPos = 0;
};

}  // namespace vendrel
