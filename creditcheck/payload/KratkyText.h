// A text in twelve bytes, for the ICO of a list item: up to 11 bytes are kept in place, a longer
// text in a heap block of its own. An ICO has eight digits, so a list of a million items keeps
// every ICO in place and an active subject takes 24 bytes instead of 48 with a std::string.
// A plain value: copies are deep. Not thread-safe: one owner at a time.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace vendrel {

class tKratkyText {
 public:
  static constexpr std::size_t kVMiste = 11;  // the longest text kept in place

  tKratkyText() noexcept { fB[kZnacka] = 0; }
  tKratkyText(std::string_view aText) { Nastav(aText); }  // NOLINT: a text converts implicitly
  tKratkyText(const char* aText) : tKratkyText(std::string_view(aText)) {}  // NOLINT: as above
  tKratkyText(const std::string& aText) : tKratkyText(std::string_view(aText)) {}  // NOLINT
  tKratkyText(const tKratkyText& aJiny) { Nastav(aJiny); }
  tKratkyText(tKratkyText&& aJiny) noexcept {
    std::memcpy(fB, aJiny.fB, sizeof fB);
    aJiny.fB[kZnacka] = 0;
  }
  tKratkyText& operator=(const tKratkyText& aJiny) { return *this = tKratkyText(aJiny); }
  tKratkyText& operator=(tKratkyText&& aJiny) noexcept {
    std::swap(fB, aJiny.fB);
    return *this;
  }
  // Safe for a view into this text itself: the new text is built before the old one goes.
  tKratkyText& operator=(std::string_view aText) { return *this = tKratkyText(aText); }
  ~tKratkyText() {
    if (Dlouhy()) delete[] Blok();
  }

  // The aDelka (at most kVMiste) bytes at p, where twelve bytes can be read: a text in place
  // built in registers, without a call or a partial copy, for the parse of a million lines.
  static tKratkyText VMiste(const char* p, std::size_t aDelka) noexcept {
    std::uint64_t prvnich8;
    std::uint32_t dalsi4;
    std::memcpy(&prvnich8, p, sizeof prvnich8);
    std::memcpy(&dalsi4, p + 8, sizeof dalsi4);
    if (aDelka < 8) {
      prvnich8 &= (std::uint64_t{1} << (8 * aDelka)) - 1;
      dalsi4 = 0;
    } else {
      dalsi4 &= (std::uint32_t{1} << (8 * (aDelka - 8))) - 1;
    }
    dalsi4 |= static_cast<std::uint32_t>(aDelka) << 24;  // the length, in the marker byte
    tKratkyText t;
    std::memcpy(t.fB, &prvnich8, sizeof prvnich8);
    std::memcpy(t.fB + 8, &dalsi4, sizeof dalsi4);
    return t;
  }

  void assign(std::string_view aText) { *this = aText; }
  void clear() noexcept { *this = tKratkyText(); }

  const char* data() const noexcept { return Dlouhy() ? Blok() + sizeof(std::size_t) : fB; }
  std::size_t size() const noexcept {
    if (!Dlouhy()) return static_cast<unsigned char>(fB[kZnacka]);
    std::size_t n;
    std::memcpy(&n, Blok(), sizeof n);
    return n;
  }
  bool empty() const noexcept { return size() == 0; }
  operator std::string_view() const noexcept { return {data(), size()}; }  // NOLINT: implicit

  // The heap block a long text takes (0 for a text in place), for memory budgets.
  std::size_t BajtuMimo() const noexcept { return Dlouhy() ? sizeof(std::size_t) + size() : 0; }

  // Comparisons are with another tKratkyText or with anything that converts to a text; the
  // template takes the latter as they are, so that no comparison needs a choice of conversions.
  friend bool operator==(const tKratkyText& a, const tKratkyText& b) noexcept {
    return std::string_view(a) == std::string_view(b);
  }
  template <class T>
  requires(std::is_convertible_v<const T&, std::string_view> &&
           !std::is_same_v<T, tKratkyText>) friend bool
  operator==(const tKratkyText& a, const T& b) noexcept {
    return std::string_view(a) == std::string_view(b);
  }
  friend std::ostream& operator<<(std::ostream& aProud, const tKratkyText& aText) {
    return aProud << std::string_view(aText);
  }

 private:
  static constexpr std::size_t kZnacka = kVMiste;  // the length in place, or kDlouhy
  static constexpr char kDlouhy = '\xFF';

  bool Dlouhy() const noexcept { return fB[kZnacka] == kDlouhy; }
  // The heap block of a long text: its length, then its bytes.
  char* Blok() const noexcept {
    char* p;
    std::memcpy(&p, fB, sizeof p);
    return p;
  }

  void Nastav(std::string_view aText) {
    if (aText.size() <= kVMiste) {
      if (!aText.empty()) std::memcpy(fB, aText.data(), aText.size());
      fB[kZnacka] = static_cast<char>(aText.size());
      return;
    }
    const std::size_t n = aText.size();
    char* const blok = new char[sizeof n + n];
    std::memcpy(blok, &n, sizeof n);
    std::memcpy(blok + sizeof n, aText.data(), n);
    std::memcpy(fB, &blok, sizeof blok);
    fB[kZnacka] = kDlouhy;
  }

  char fB[kVMiste + 1]{};
};

static_assert(sizeof(tKratkyText) == 12 && alignof(tKratkyText) == 1);
static_assert(std::endian::native == std::endian::little, "VMiste puts the marker in the top byte");

}  // namespace vendrel
