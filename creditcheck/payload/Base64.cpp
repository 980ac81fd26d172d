/*
 * Decodes Base64 through a 256-entry table that maps each alphabet byte to its 6-bit value, "="
 * and blanks to kPrazdny and every other byte to kMimo. A tBase64Dekoder keeps the bits that do
 * not yet make a byte in fBity and fPocetBitu, so several calls decode as one continuous text.
 * Pridej and PridejCistyZacatek share Dekoduj and differ only in its template flag. KodujBase64
 * turns each three bytes into four characters, with padding and optional CR LF wrapping.
 */
#include "creditcheck/Base64.h"

#include <array>
#include <cstdint>

namespace vendrel {
namespace {

constexpr char kAbeceda[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kMimo = 0xFF;     // any other byte: skipped, but ends a clean run
constexpr std::uint8_t kPrazdny = 0xFE;  // "=" and blanks: skipped

constexpr std::array<std::uint8_t, 256> TabulkaHodnot() {
  std::array<std::uint8_t, 256> t{};
  // Everything starts as kMimo; the later loops overwrite blanks and then alphabet characters.
  for (auto& h : t) h = kMimo;
  for (const char c : {'=', ' ', '\t', '\r', '\n'}) t[static_cast<unsigned char>(c)] = kPrazdny;
  for (std::uint8_t i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAbeceda[i])] = i;
  return t;
}
constexpr std::array<std::uint8_t, 256> kHodnota = TabulkaHodnot();

}  // namespace

template <bool kJenCisty>
std::size_t tBase64Dekoder::Dekoduj(std::string_view aText, std::string& aCil, std::size_t& aLf) {
  const auto* const zacatek = reinterpret_cast<const unsigned char*>(aText.data());
  const auto* p = reinterpret_cast<const unsigned char*>(aText.data());
  const auto* const konec = p + aText.size();
  const std::size_t bylo = aCil.size();
  // Six bits per input byte and fewer than eight held over: at most 3/4 of a byte each, plus one.
  aCil.resize(bylo + aText.size() / 4 * 3 + 3);
  auto* out = reinterpret_cast<unsigned char*>(aCil.data() + bylo);

  std::uint64_t bity = fBity;
  int pocet = fPocetBitu;
  while (p < konec) {
    // Fast path: four alphabet characters in a row, as almost all of a real payload is.
    if (konec - p >= 4) {
      const std::uint32_t a = kHodnota[p[0]], b = kHodnota[p[1]], c = kHodnota[p[2]],
                          d = kHodnota[p[3]];
      // Both markers have the high bit set and alphabet values stay below 64, so a clear high bit
      // in all four means four alphabet characters.
      if (((a | b | c | d) & 0x80) == 0) {
        // The pocet held bits (0, 2, 4 or 6) plus 24 new ones; shifting by pocet takes the top 24
        // as three bytes. For example, pocet 2 gives 26 bits, and the low 2 remain.
        bity = bity << 24 | a << 18 | b << 12 | c << 6 | d;
        const std::uint32_t tri = static_cast<std::uint32_t>(bity >> pocet);
        out[0] = static_cast<unsigned char>(tri >> 16);
        out[1] = static_cast<unsigned char>(tri >> 8);
        out[2] = static_cast<unsigned char>(tri);
        out += 3;
        bity &= (1u << pocet) - 1;
        p += 4;
        continue;
      }
    }
    const std::uint8_t h = kHodnota[*p];
    // In clean mode the first byte outside the run stops here, and the returned count ends just
    // before it.
    if (kJenCisty && h == kMimo) break;
    if (h >= kPrazdny) {
      if (kJenCisty) aLf += *p == '\n';
      ++p;
      continue;
    }
    ++p;
    bity = bity << 6 | h;
    pocet += 6;
    // Two characters give 12 bits: one byte out, 4 bits kept.
    if (pocet >= 8) {
      pocet -= 8;
      *out++ = static_cast<unsigned char>(bity >> pocet);
      bity &= (1u << pocet) - 1;
    }
  }
  // Saved so that the next call continues the same bit stream.
  fBity = static_cast<std::uint32_t>(bity);
  fPocetBitu = pocet;
  // Shrinks the string from the reserved upper bound to the bytes actually written.
  aCil.resize(static_cast<std::size_t>(reinterpret_cast<char*>(out) - aCil.data()));
  return static_cast<std::size_t>(p - zacatek);
}

void tBase64Dekoder::Pridej(std::string_view aText, std::string& aCil) {
  std::size_t lf = 0;
  Dekoduj<false>(aText, aCil, lf);
}

std::size_t tBase64Dekoder::PridejCistyZacatek(std::string_view aText, std::string& aCil,
                                               std::size_t& aLf) {
  return Dekoduj<true>(aText, aCil, aLf);
}

std::size_t DelkaCistehoZacatku(std::string_view aText) {
  std::size_t i = 0;
  while (i < aText.size() && kHodnota[static_cast<unsigned char>(aText[i])] != kMimo) ++i;
  return i;
}

std::string DekodujBase64(std::string_view aText) {
  std::string out;
  tBase64Dekoder().Pridej(aText, out);
  return out;
}

std::string KodujBase64(std::string_view aBajty, std::size_t aZalomit) {
  std::string out;
  // Four characters per started group of three bytes; for example, 5 bytes give 8.
  const std::size_t znaku = (aBajty.size() + 2) / 3 * 4;
  out.reserve(znaku + (aZalomit > 0 ? znaku / aZalomit * 2 : 0));
  std::size_t naRadku = 0;
  auto pridej = [&](char c) {
    // The break comes before the character that would exceed the width, so no CR LF follows the
    // last line.
    if (aZalomit > 0 && naRadku == aZalomit) {
      out += "\r\n";
      naRadku = 0;
    }
    out += c;
    ++naRadku;
  };
  const auto* p = reinterpret_cast<const unsigned char*>(aBajty.data());
  std::size_t i = 0;
  for (; i + 3 <= aBajty.size(); i += 3) {
    const std::uint32_t v = p[i] << 16 | p[i + 1] << 8 | p[i + 2];
    pridej(kAbeceda[v >> 18]);
    pridej(kAbeceda[(v >> 12) & 63]);
    pridej(kAbeceda[(v >> 6) & 63]);
    pridej(kAbeceda[v & 63]);
  }
  if (const std::size_t zbyva = aBajty.size() - i; zbyva > 0) {
    // One leftover byte yields two characters and "==", two bytes yield three and "=".
    const std::uint32_t v = p[i] << 16 | (zbyva == 2 ? p[i + 1] << 8 : 0);
    pridej(kAbeceda[v >> 18]);
    pridej(kAbeceda[(v >> 12) & 63]);
    pridej(zbyva == 2 ? kAbeceda[(v >> 6) & 63] : '=');
    pridej('=');
  }
  return out;
}

}  // namespace vendrel
