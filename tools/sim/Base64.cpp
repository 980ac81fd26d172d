/*
 * Encodes bytes in groups of three into four characters of the standard alphabet, then encodes a
 * final one or two bytes with "=" padding. A line break is written before a character only when
 * the current line already holds 76, so the text never ends with CR LF.
 */
#include "tools/sim/Base64.h"

#include <cstdint>

namespace vendrel::sim {

std::string KodujBase64(std::string_view aData) {
  static constexpr char kAbeceda[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  constexpr std::size_t kRadek = 76;
  // Output length before line breaks: every started group of three bytes gives four characters;
  // for example, 4 bytes give (4 + 2) / 3 * 4 = 8.
  const std::size_t znaku = (aData.size() + 2) / 3 * 4;
  std::string text;
  text.reserve(znaku + znaku / kRadek * 2);
  std::size_t naRadku = 0;
  auto pridej = [&](char c) {
    // The break is inserted before the 77th character, not after the 76th, which is why a text of
    // exactly 76 characters has no trailing CR LF.
    if (naRadku == kRadek) {
      text += "\r\n";
      naRadku = 0;
    }
    text += c;
    ++naRadku;
  };
  const auto* b = reinterpret_cast<const std::uint8_t*>(aData.data());
  std::size_t i = 0;
  for (; i + 3 <= aData.size(); i += 3) {
    // Each byte is promoted to int before shifting, so the three bytes form one 24-bit value that
    // is cut into four 6-bit indexes.
    const std::uint32_t v = (b[i] << 16) | (b[i + 1] << 8) | b[i + 2];
    pridej(kAbeceda[v >> 18]);
    pridej(kAbeceda[(v >> 12) & 63]);
    pridej(kAbeceda[(v >> 6) & 63]);
    pridej(kAbeceda[v & 63]);
  }
  const std::size_t zbyva = aData.size() - i;
  if (zbyva > 0) {
    // One leftover byte gives two characters and "=="; two leftover bytes give three characters
    // and "=".
    const std::uint32_t v = (b[i] << 16) | (zbyva == 2 ? b[i + 1] << 8 : 0);
    pridej(kAbeceda[v >> 18]);
    pridej(kAbeceda[(v >> 12) & 63]);
    pridej(zbyva == 2 ? kAbeceda[(v >> 6) & 63] : '=');
    pridej('=');
  }
  return text;
}

}  // namespace vendrel::sim
