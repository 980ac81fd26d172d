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

  std::int64_t Size() const { return static_cast<std::int64_t>(data_.size()); }
  std::int64_t Position() const { return static_cast<std::int64_t>(pos_); }
  void SetPosition(std::int64_t aPozice) {
    pos_ = static_cast<std::size_t>(std::clamp<std::int64_t>(aPozice, 0, Size()));
  }

  // Reserves room for a known final size so that the writes that follow do not reallocate.
  void Reserve(std::size_t aKapacita) { data_.reserve(aKapacita); }

  void Write(std::string_view aBajty) {
    const std::size_t prepsat = std::min(aBajty.size(), data_.size() - pos_);
    data_.replace(pos_, prepsat, aBajty.data(), prepsat);
    data_.append(aBajty.data() + prepsat, aBajty.size() - prepsat);
    pos_ += aBajty.size();
  }

  // Reads up to aPocet bytes from the position and advances it.
  std::string_view Read(std::size_t aPocet) {
    const std::size_t n = std::min(aPocet, data_.size() - pos_);
    std::string_view v(data_.data() + pos_, n);
    pos_ += n;
    return v;
  }

  // The bytes from the position to the end; the position moves to the end.
  std::string_view ReadToEnd() { return Read(data_.size() - pos_); }

  // All bytes, whatever the position.
  std::string_view Data() const { return data_; }

  void Clear() {
    data_.clear();
    pos_ = 0;
  }

 private:
  std::string data_;
  std::size_t pos_ = 0;
};

}  // namespace vendrel
