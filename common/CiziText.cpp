#include "common/CiziText.h"

#include "common/Utf8.h"

namespace vendrel {
namespace {

// The code point of the valid UTF-8 sequence at aText[i]; i moves past it.
char32_t DalsiZnak(std::string_view aText, std::size_t& i) {
  const auto b = static_cast<unsigned char>(aText[i++]);
  if (b < 0x80) return b;
  const int pokracovani = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
  char32_t z = b & (0x3F >> pokracovani);
  for (int k = 0; k < pokracovani && i < aText.size(); ++k) {
    z = (z << 6) | (static_cast<unsigned char>(aText[i++]) & 0x3F);
  }
  return z;
}

}  // namespace

bool JeRidiciZnak(char32_t aZnak) {
  return aZnak < 0x20 || (aZnak >= 0x7F && aZnak <= 0x9F) || aZnak == 0x2028 || aZnak == 0x2029 ||
         (aZnak >= 0x202A && aZnak <= 0x202E) || (aZnak >= 0x2066 && aZnak <= 0x2069);
}

bool ObsahujeRidiciZnak(std::string_view aUtf8) {
  for (std::size_t i = 0; i < aUtf8.size();) {
    if (JeRidiciZnak(DalsiZnak(aUtf8, i))) return true;
  }
  return false;
}

std::string CiziText(std::string_view aText, std::size_t aMaxZnaku) {
  // A character takes at most four bytes: this prefix holds one character more than allowed
  // whenever aText has that many; a sequence cut at its end is beyond the characters kept.
  const std::size_t nejvyse = aMaxZnaku < aText.size() / 4 ? 4 * (aMaxZnaku + 1) : aText.size();
  const std::string platny = OpravUtf8(aText.substr(0, nejvyse));
  std::string s;
  s.reserve(platny.size());
  std::size_t znaku = 0;
  for (std::size_t i = 0; i < platny.size(); ++znaku) {
    const std::size_t zacatek = i;
    const char32_t z = DalsiZnak(platny, i);
    if (znaku == aMaxZnaku) {
      s += kZnackaZkraceni;
      return s;
    }
    if (JeRidiciZnak(z)) {
      s += ' ';
    } else {
      s.append(platny, zacatek, i - zacatek);
    }
  }
  return s;
}

}  // namespace vendrel
