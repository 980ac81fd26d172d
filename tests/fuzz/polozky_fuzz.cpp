// Feeds arbitrary bytes to both item lists. For ASCII text without a byte-order mark the active
// list must match a plain reading of the line rules written out here; for any text the items
// must satisfy the item conditions and hold valid, trimmed UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "creditcheck/CreditCheckPolozky.h"

namespace {

using namespace vendrel;

// Strips bytes of value 32 or below, controls as well as spaces, from both ends.
std::string_view Orizni(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
  return s;
}

// The number rule, digit by digit in a 128-bit accumulator.
bool Cislo(std::string_view s, int aBitu, std::int64_t& aHodnota) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool minus = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) minus = s[i++] == '-';
  int zaklad = 10;
  // Hex is chosen by a two-character 0x or 0X or by a single $, x or X; anything else stays
  // decimal.
  if (s.substr(i, 2) == "0x" || s.substr(i, 2) == "0X") {
    zaklad = 16;
    i += 2;
  } else if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    zaklad = 16;
    i += 1;
  }
  // Nothing after the sign and prefix, as in "-" or "0x", is no number.
  if (i == s.size()) return false;
  unsigned __int128 v = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (zaklad == 16 && c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (zaklad == 16 && c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      // Any other byte, a trailing space included, rejects the whole field.
      return false;
    }
    v = v * zaklad + d;
    if (v >> 70) return false;  // far beyond any field
  }
  const unsigned __int128 plny = static_cast<unsigned __int128>(1) << aBitu;
  if (zaklad == 10) {
    // Decimal keeps the signed range of the width: for 32 bits -2147483648 passes and 2147483648
    // fails.
    if (v > (minus ? plny / 2 : plny / 2 - 1)) return false;
    // Negating v − 1 and then subtracting 1 reaches -2^63 without overflowing int64.
    aHodnota = minus ? -static_cast<std::int64_t>(v - 1) - 1 : static_cast<std::int64_t>(v);
    return true;
  }
  if (v >= plny) return false;
  // Hex may use the full unsigned width; a minus negates modulo 2^bits, so -0x1 gives 2^bits − 1,
  // read below as -1, and -0x0 stays 0.
  if (minus) v = (plny - v) % plny;
  // Two's complement of the field's width.
  aHodnota = v >= plny / 2 ? static_cast<std::int64_t>(v - plny) : static_cast<std::int64_t>(v);
  return true;
}

tCreditCheckDataPolozka Radek(std::string_view aRadek) {
  const std::string_view r = Orizni(aRadek);
  std::vector<std::string_view> pole;
  // The loop ends only at the break, so a trailing ';' adds an empty last field.
  for (std::size_t z = 0; !r.empty();) {
    const std::size_t k = r.find(';', z);
    pole.push_back(r.substr(z, k == std::string_view::npos ? k : k - z));
    if (k == std::string_view::npos) break;
    z = k + 1;
  }
  tCreditCheckDataPolozka p;
  // Fewer than three fields leave the default item; fields past the third are ignored.
  if (pole.size() < 3) return p;
  std::int64_t id, semafor;
  p.IdZaznamu = Cislo(pole[0], 64, id) ? id : -1;
  p.Ico = Orizni(pole[1]);
  p.Semafor = Cislo(pole[2], 32, semafor) ? static_cast<std::int32_t>(semafor) : -1;
  return p;
}

bool PlatneUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // Lead bytes C2–DF, E0–EF and F0–F4 (hex) open 2-, 3- and 4-byte sequences; any other byte of
    // 0x80 or above cannot lead, and a sequence cut off by the end fails.
    std::size_t n = c < 0x80                 ? 1
                    : c >= 0xC2 && c <= 0xDF ? 2
                    : c >= 0xE0 && c <= 0xEF ? 3
                    : c >= 0xF0 && c <= 0xF4 ? 4
                                             : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

void Ico(std::string_view aIco) {
  if (!PlatneUtf8(aIco) || aIco != Orizni(aIco)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  const std::string_view text(reinterpret_cast<const char*>(aData), aSize);
  tPametovyProud proud;
  proud.Write(text);

  proud.SetPosition(0);
  tCreditCheckDataPolozky data;
  data.Nacti(&proud);
  for (const auto& p : data) {
    // Every active item must have a positive record id and a trimmed, valid UTF-8 ICO.
    if (p.IdZaznamu <= 0) std::abort();
    Ico(p.Ico);
  }

  bool ascii = !text.starts_with("\xFE\xFF") && !text.starts_with("\xFF\xFE");
  for (unsigned char c : text) ascii = ascii && c < 0x80;
  if (ascii) {
    std::vector<tCreditCheckDataPolozka> ocekavano;
    for (std::size_t z = 0; z < text.size();) {
      std::size_t k = text.find_first_of("\r\n", z);
      if (k == std::string_view::npos) k = text.size();
      tCreditCheckDataPolozka p = Radek(text.substr(z, k - z));
      if (p.IdZaznamu > 0) ocekavano.push_back(p);
      tCreditCheckDataPolozka samotny;
      samotny.Nacti(text.substr(z, k - z));
      // The one-line reader must agree with the rules on every line, kept or not.
      if (!(samotny == Radek(text.substr(z, k - z)))) std::abort();
      // A CR directly followed by LF ends one line: after 1;2;3 and CRLF the next line starts at
      // index 7; two CRs leave an empty line between.
      z = k < text.size() && text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n' ? k + 2
                                                                                           : k + 1;
    }
    // The loaded list must hold the expected items in the same order.
    if (ocekavano.size() != data.Count()) std::abort();
    for (std::size_t i = 0; i < ocekavano.size(); ++i) {
      if (!(ocekavano[i] == data[i])) std::abort();
    }
  }

  // The defunct list reads the same bytes again from the start; each of its items needs a
  // non-empty, trimmed, valid ICO.
  proud.SetPosition(0);
  tCreditCheckZaniklePolozky zanik;
  zanik.Nacti(&proud);
  for (const auto& p : zanik) {
    if (p.Ico.empty()) std::abort();
    Ico(p.Ico);
  }
  return 0;
}
