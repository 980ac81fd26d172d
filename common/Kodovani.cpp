/*
 * Converts text among Windows-1250, UTF-16 and UTF-8, and offers ASCII-only helpers for letter
 * case, comparison and trimming. The code-page conversions run through iconv in Preved, which owns
 * a descriptor through tIconv. Preved fills a buffer of fixed size and calls a lambda supplied by
 * each conversion whenever iconv stops at a sequence it cannot convert. Input that is pure ASCII
 * skips iconv altogether. UTF-16 is decoded by hand with PridejUtf8.
 */
#include "common/Kodovani.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

#include "common/Chyba.h"
#include "common/Utf8.h"

namespace vendrel {
namespace {

class tIconv {
 public:
  // iconv_open reports failure as (iconv_t)-1. Throwing here means every tIconv holds a usable
  // descriptor, which the destructor closes.
  tIconv(const char* aDo, const char* aZ) : fCd(iconv_open(aDo, aZ)) {
    if (fCd == reinterpret_cast<iconv_t>(-1)) {
      throw tChyba(std::string("iconv cannot convert from ") + aZ + " to " + aDo);
    }
  }
  ~tIconv() { iconv_close(fCd); }
  tIconv(const tIconv&) = delete;
  tIconv& operator=(const tIconv&) = delete;
  iconv_t get() const { return fCd; }

 private:
  iconv_t fCd;
};

// Encodes one code point in 1 to 4 bytes; for example, U+00E1 gives 0xC3 0xA1. The only caller in
// this file passes at most 0x10FFFF.
void PridejUtf8(std::string& aCil, std::uint32_t aKod) {
  if (aKod < 0x80) {
    aCil += static_cast<char>(aKod);
  } else if (aKod < 0x800) {
    aCil += static_cast<char>(0xC0 | (aKod >> 6));
    aCil += static_cast<char>(0x80 | (aKod & 0x3F));
  } else if (aKod < 0x10000) {
    aCil += static_cast<char>(0xE0 | (aKod >> 12));
    aCil += static_cast<char>(0x80 | ((aKod >> 6) & 0x3F));
    aCil += static_cast<char>(0x80 | (aKod & 0x3F));
  } else {
    aCil += static_cast<char>(0xF0 | (aKod >> 18));
    aCil += static_cast<char>(0x80 | ((aKod >> 12) & 0x3F));
    aCil += static_cast<char>(0x80 | ((aKod >> 6) & 0x3F));
    aCil += static_cast<char>(0x80 | (aKod & 0x3F));
  }
}

}  // namespace

bool JeAscii(std::string_view aText) {
  for (unsigned char c : aText) {
    if (c >= 0x80) return false;
  }
  return true;
}

namespace {

// Converts aText with iconv into at most aKapacita bytes. Where iconv stops at a sequence it
// cannot convert, aNahrad moves the input past it and writes its replacement (false: stop).
template <class TNahrad>
std::string Preved(const char* aDo, const char* aZ, std::string_view aText, std::size_t aKapacita,
                   TNahrad aNahrad) {
  tIconv cd(aDo, aZ);
  // The buffer is never grown, so aKapacita must bound the whole output. The callers give one byte
  // per input byte toward Windows-1250 and three toward UTF-8.
  std::string out(aKapacita, '\0');
  char* vstup = const_cast<char*>(aText.data());
  std::size_t zbyva = aText.size();
  char* vystup = out.data();
  std::size_t misto = out.size();
  while (zbyva > 0) {
    // A return other than -1 means all input was converted. Otherwise vstup points at the failing
    // sequence, which aNahrad deals with.
    if (iconv(cd.get(), &vstup, &zbyva, &vystup, &misto) != static_cast<std::size_t>(-1)) break;
    if (!aNahrad(vstup, zbyva, vystup, misto)) break;
    // Resets the conversion state before converting the input left after a replacement.
    iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
  }
  // misto is the unused tail of the buffer, so this cuts the buffer to what was written.
  out.resize(out.size() - misto);
  return out;
}

}  // namespace

std::string Utf8NaCp1250(std::string_view aText) {
  // ASCII text is the same bytes in both encodings and needs no conversion.
  if (JeAscii(aText)) return std::string(aText);
  return Preved("WINDOWS-1250", "UTF-8", aText, aText.size(),
                [](char*& aVstup, std::size_t& aZbyva, char*& aVystup, std::size_t& aMisto) {
                  // Cannot happen: one output byte never needs more input bytes.
                  if (errno == E2BIG) return false;
                  // EILSEQ or EINVAL: a valid character the code page lacks is skipped whole; a
                  // byte that starts no valid character is skipped alone, so the text after a
                  // stray lead byte stays.
                  const std::size_t platny = DelkaZnakuUtf8(std::string_view(aVstup, aZbyva), 0);
                  const std::size_t n = platny == 0 ? 1 : platny;
                  aVstup += n;
                  aZbyva -= n;
                  *aVystup++ = '?';
                  // The output never outgrows the input: each '?' replaces at least one skipped
                  // byte, so a capacity of aText.size() is enough.
                  --aMisto;
                  return true;
                });
}

std::string Cp1250NaUtf8(std::string_view aText) {
  if (JeAscii(aText)) return std::string(aText);
  return Preved("UTF-8", "WINDOWS-1250", aText, aText.size() * 3,
                [](char*& aVstup, std::size_t& aZbyva, char*& aVystup, std::size_t& aMisto) {
                  // An undefined byte of the code page: U+FFFD takes three bytes, as much as any
                  // character.
                  ++aVstup;
                  --aZbyva;
                  *aVystup++ = static_cast<char>(0xEF);
                  *aVystup++ = static_cast<char>(0xBF);
                  *aVystup++ = static_cast<char>(0xBD);
                  // With three output bytes per input byte the buffer cannot run short, which is
                  // why E2BIG is not checked in this lambda.
                  aMisto -= 3;
                  return true;
                });
}

std::string Utf16NaUtf8(std::string_view aBajty, bool aBigEndian) {
  std::string out;
  out.reserve(aBajty.size());
  const auto* p = reinterpret_cast<const unsigned char*>(aBajty.data());
  const std::size_t jednotek = aBajty.size() / 2;
  auto jednotka = [&](std::size_t i) -> std::uint32_t {
    // Forms a code unit from two bytes; for example, the bytes 0x3D 0xD8 read little-endian give
    // 0xD83D, a high surrogate.
    return aBigEndian ? (p[2 * i] << 8 | p[2 * i + 1]) : (p[2 * i + 1] << 8 | p[2 * i]);
  };
  for (std::size_t i = 0; i < jednotek; ++i) {
    std::uint32_t u = jednotka(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < jednotek) {
      const std::uint32_t dolni = jednotka(i + 1);
      if (dolni >= 0xDC00 && dolni <= 0xDFFF) {
        // A high and a low surrogate combine into one code point: 0xD83D followed by 0xDE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        PridejUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (dolni - 0xDC00));
        ++i;
        continue;
      }
    }
    // An unpaired surrogate becomes U+FFFD. This covers a lone low surrogate, and a high one that
    // is last or not followed by a low one.
    if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
    PridejUtf8(out, u);
  }
  // An odd trailing byte is no whole unit and becomes one U+FFFD.
  if (aBajty.size() % 2 != 0) PridejUtf8(out, 0xFFFD);
  return out;
}

// Counts UTF-16 code units from the UTF-8 bytes alone, without validating them; for example, "a€😀"
// gives 1 + 1 + 2 = 4.
std::size_t DelkaUtf16(std::string_view aUtf8) {
  std::size_t n = 0;
  for (unsigned char c : aUtf8) {
    if ((c & 0xC0) != 0x80) ++n;  // a lead byte or ASCII starts a character
    if ((c & 0xF8) == 0xF0) ++n;  // four-byte sequences need a surrogate pair
  }
  return n;
}

std::string VelkaAscii(std::string_view aText) {
  std::string s(aText);
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

std::string MalaAscii(std::string_view aText) {
  std::string s(aText);
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Only the letters A–Z and a–z are folded, so every non-ASCII byte must match exactly.
bool StejneBezVelikostiAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// Trims every byte of value 0–32 from both ends, including control characters, not only blanks.
// The returned view points into aText's storage.
std::string_view OrizniRidici(std::string_view aText) {
  std::size_t b = 0, e = aText.size();
  while (b < e && static_cast<unsigned char>(aText[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(aText[e - 1]) <= 32) --e;
  return aText.substr(b, e - b);
}

}  // namespace vendrel
