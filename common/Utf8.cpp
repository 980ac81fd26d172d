/*
 * Every function here walks the text with DelkaZnakuUtf8, which checks one character from its lead
 * byte; at an invalid position the walkers step a single byte and try again, so a bad sequence
 * yields one result per byte.
 */
#include "common/Utf8.h"

#include <cstddef>

namespace vendrel {

std::size_t DelkaZnakuUtf8(std::string_view aText, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(aText[k]); };
  const unsigned char c = b(i);
  std::size_t n;
  unsigned char min2 = 0x80, max2 = 0xBF;  // the range of the second byte
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    // E0 80 80 fails here, and since each 80 also starts nothing, OpravUtf8 turns it into three
    // U+FFFD.
    if (c == 0xE0) min2 = 0xA0;  // overlong
    if (c == 0xED) max2 = 0x9F;  // surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) min2 = 0x90;  // overlong
    if (c == 0xF4) max2 = 0x8F;  // above U+10FFFF
  } else {
    // Continuation bytes, C0, C1 and F5 to FF start no character.
    return 0;
  }
  // A sequence cut off by the end of the text is invalid too.
  if (i + n > aText.size() || b(i + 1) < min2 || b(i + 1) > max2) return 0;
  for (std::size_t k = 2; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
  }
  return n;
}

std::size_t PocetZnakuUtf8(std::string_view aText) {
  std::size_t pocet = 0;
  for (std::size_t i = 0; i < aText.size(); ++pocet) {
    const std::size_t n = DelkaZnakuUtf8(aText, i);
    i += n == 0 ? 1 : n;
  }
  return pocet;
}

std::string OpravUtf8(std::string_view aText) {
  std::string out;
  out.reserve(aText.size());
  for (std::size_t i = 0; i < aText.size();) {
    const std::size_t n = DelkaZnakuUtf8(aText, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(aText, i, n);
      i += n;
    }
  }
  return out;
}

bool JePlatneUtf8(std::string_view aText) {
  for (std::size_t i = 0; i < aText.size();) {
    const std::size_t n = DelkaZnakuUtf8(aText, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

}  // namespace vendrel
