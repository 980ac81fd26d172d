#include "creditcheck/CreditCheckPolozky.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <type_traits>

#include "common/Chyba.h"
#include "common/CiziText.h"
#include "common/Format.h"
#include "common/Kodovani.h"
#include "common/Utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vendrel {
namespace {

// ---- scanning eight bytes at a time (a full list is tens of MB) ----

static_assert(std::endian::native == std::endian::little, "word scanning assumes little-endian");

constexpr std::uint64_t kJednicky = 0x0101010101010101ull;
constexpr std::uint64_t kNizsich7 = 0x7F7F7F7F7F7F7F7Full;
constexpr std::uint64_t kVysoke = 0x8080808080808080ull;

std::uint64_t Slovo(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// The high bit of every byte of aSlovo that equals aBajt, and no other bit.
std::uint64_t Rovno(std::uint64_t aSlovo, unsigned char aBajt) {
  const std::uint64_t x = aSlovo ^ (kJednicky * aBajt);
  return ~(((x & kNizsich7) + kNizsich7) | x | kNizsich7);
}

bool JeKonecRadku(char c) {
  return c == '\n' || c == '\r';
}

// Sixteen bytes in one vector register (SSE2, NEON), through the compiler's vector extension.
using tBajty16 = unsigned char __attribute__((vector_size(16)));
using tSlova16 = std::uint64_t __attribute__((vector_size(16)));

tBajty16 Bajty16(const char* p) {
  tBajty16 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The line count reads the whole text before the parse: sixteen bytes at a time, four vectors
// per step, it takes less than half the time of eight bytes in a general register.
std::size_t Pocet(std::string_view aText, char aBajt) {
  const char* p = aText.data();
  const char* const konec = p + aText.size();
  const tBajty16 hledany = tBajty16{} + static_cast<unsigned char>(aBajt);
  std::size_t pocet = 0;
  while (konec - p >= 64) {
    // Per-byte counters, emptied before any byte lane can overflow (4 x 63 < 256). A match
    // compares as all ones (-1), so subtracting it counts one.
    tBajty16 pruhy{};
    for (int i = 0; i < 63 && konec - p >= 64; ++i, p += 64) {
      pruhy -= reinterpret_cast<tBajty16>(Bajty16(p) == hledany);
      pruhy -= reinterpret_cast<tBajty16>(Bajty16(p + 16) == hledany);
      pruhy -= reinterpret_cast<tBajty16>(Bajty16(p + 32) == hledany);
      pruhy -= reinterpret_cast<tBajty16>(Bajty16(p + 48) == hledany);
    }
    const tSlova16 slova = reinterpret_cast<tSlova16>(pruhy);
    for (const std::uint64_t slovo : {slova[0], slova[1]}) {
      const std::uint64_t dvojice =
          (slovo & 0x00FF00FF00FF00FFull) + ((slovo >> 8) & 0x00FF00FF00FF00FFull);
      pocet += (dvojice * 0x0001000100010001ull) >> 48;
    }
  }
  for (; p < konec; ++p) pocet += *p == aBajt;
  return pocet;
}

// The first CR or LF at or after aOd (aKonec when there is none); aAscii tells whether every
// byte before it is below 0x80.
const char* KonecRadku(const char* aOd, const char* aKonec, bool& aAscii) {
  std::uint64_t vse = 0;
  const char* p = aOd;
  for (; aKonec - p >= 8; p += 8) {
    const std::uint64_t w = Slovo(p);
    const std::uint64_t konce = Rovno(w, '\n') | Rovno(w, '\r');
    if (konce != 0) {
      const int bajtu = std::countr_zero(konce) / 8;
      vse |= w & ((std::uint64_t{1} << (8 * bajtu)) - 1);
      aAscii = (vse & kVysoke) == 0;
      return p + bajtu;
    }
    vse |= w;
  }
  for (; p < aKonec && !JeKonecRadku(*p); ++p) vse |= static_cast<unsigned char>(*p);
  aAscii = (vse & kVysoke) == 0;
  return p;
}

// ---- fields ----

// The number rule of the item fields: blanks (0x20) in front, an optional sign, then decimal
// digits within T's range, or hexadecimal digits after "$", "0x", "0X", "x" or "X" filling at
// most T's width (two's complement). Nothing may follow.
template <class T>
bool CtiCislo(const char* p, const char* const aKonec, T& aHodnota) {
  using U = std::make_unsigned_t<T>;
  while (p < aKonec && *p == ' ') ++p;
  bool zaporne = false;
  if (p < aKonec && (*p == '+' || *p == '-')) zaporne = *p++ == '-';
  if (p == aKonec) return false;
  U velikost = 0;
  if (*p >= '0' && *p <= '9' && !(aKonec - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))) {
    // Up to digits10 digits cannot overflow U; only longer numbers need the checked loop.
    if (aKonec - p <= std::numeric_limits<U>::digits10) {
      for (; p < aKonec; ++p) {
        const unsigned cislice = static_cast<unsigned char>(*p) - '0';
        if (cislice > 9) return false;
        velikost = static_cast<U>(velikost * 10 + cislice);
      }
    } else {
      for (; p < aKonec; ++p) {
        const unsigned cislice = static_cast<unsigned char>(*p) - '0';
        if (cislice > 9 || __builtin_mul_overflow(velikost, U{10}, &velikost) ||
            __builtin_add_overflow(velikost, static_cast<U>(cislice), &velikost)) {
          return false;
        }
      }
    }
    const U mez = static_cast<U>(std::numeric_limits<T>::max()) + (zaporne ? 1 : 0);
    if (velikost > mez) return false;
  } else {
    if (*p == '$' || *p == 'x' || *p == 'X') {
      ++p;
    } else if (aKonec - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
      p += 2;
    } else {
      return false;
    }
    // from_chars into an unsigned type takes digits only: no sign, no prefix, no blanks.
    const auto [kde, chyba] = std::from_chars(p, aKonec, velikost, 16);
    if (chyba != std::errc() || kde != aKonec) return false;
  }
  aHodnota = static_cast<T>(zaporne ? static_cast<U>(U{0} - velikost) : velikost);
  return true;
}

// ---- the usual line, read in one pass ----

// The decimal digits that start the eight bytes at p: how many (0 to 8) and their value.
struct tCislice {
  int pocet;
  std::uint64_t hodnota;
};

// How many of the eight bytes of aSlovo, from the first, are decimal digits.
[[gnu::always_inline]] inline int PocetCislic(std::uint64_t aSlovo) {
  // A byte is a digit when its high nibble is 3 and its low nibble at most 9.
  const std::uint64_t jine =
      ((aSlovo & 0xF0F0F0F0F0F0F0F0ull) ^ 0x3030303030303030ull) |
      (((aSlovo & 0x0F0F0F0F0F0F0F0Full) + 0x0606060606060606ull) & 0x1010101010101010ull);
  const std::uint64_t nenulove = (((jine & kNizsich7) + kNizsich7) | jine) & kVysoke;
  return nenulove == 0 ? 8 : std::countr_zero(nenulove) / 8;
}

// The value of the aPocet (1 to 8) decimal digits that start aSlovo; the bytes behind them do
// not matter.
[[gnu::always_inline]] inline std::uint32_t HodnotaCislic(std::uint64_t aSlovo, int aPocet) {
  // The digits moved to the top bytes, zeros in front: eight digits combined pairwise.
  std::uint64_t v = (aSlovo & 0x0F0F0F0F0F0F0F0Full) << (8 * (8 - aPocet));
  v = v * 10 + (v >> 8);
  v = (((v & 0x000000FF000000FFull) * 0x000F424000000064ull) +
       (((v >> 16) & 0x000000FF000000FFull) * 0x0000271000000001ull)) >>
      32;
  return static_cast<std::uint32_t>(v);
}

[[gnu::always_inline]] inline tCislice Cislice8(const char* p) {
  const std::uint64_t w = Slovo(p);
  const int pocet = PocetCislic(w);
  if (pocet == 0) return {0, 0};
  return {pocet, HodnotaCislic(w, pocet)};
}

// One to aMax decimal digits at p: their value, with p moved past them. False for none or more.
[[gnu::always_inline]] inline bool BezneCislo(const char*& p, const char* aKonec, int aMax,
                                              std::uint64_t& aHodnota) {
  const char* const zacatek = p;
  std::uint64_t v = 0;
  if (aKonec - p >= 8) {
    const tCislice c = Cislice8(p);
    p += c.pocet;
    v = c.hodnota;
  }
  if (p - zacatek == 8 || aKonec - zacatek < 8) {
    for (; p < aKonec && static_cast<unsigned char>(*p - '0') <= 9; ++p) {
      if (p - zacatek == aMax) return false;
      v = v * 10 + static_cast<unsigned>(*p - '0');
    }
  }
  if (p == zacatek || p - zacatek > aMax) return false;
  aHodnota = v;
  return true;
}

// The fields of the usual line.
struct tBeznyRadek {
  std::int64_t id;
  std::string_view ico;  // trimmed
  std::int32_t semafor;
  bool ascii;    // the ICO is pure ASCII
  bool cislice;  // the ICO is decimal digits only
};

// The shape nearly every line has: "digits;ICO;digits" at p, nothing in front. On success p
// points just behind the last digit. False for any other shape, which the general rules then
// read; where both read a line they agree. The ICO ends at ";" only: a line end in it means
// another shape.
[[gnu::always_inline]] inline bool CtiBezny(const char*& p, const char* aKonec,
                                            tBeznyRadek& aRadek) {
  std::uint64_t id, semafor;
  // 18 digits fit the signed 64-bit range, 9 the signed 32-bit one.
  if (!BezneCislo(p, aKonec, 18, id) || p == aKonec || *p != ';') return false;
  const char* const ico = ++p;
  std::uint64_t vse = 0;
  // An ICO of up to 15 digits, the usual one, needs neither a search for three bytes nor a
  // look for control characters.
  int cislic = 16;
  if (aKonec - p >= 16) {
    cislic = PocetCislic(Slovo(p));
    if (cislic == 8) cislic += PocetCislic(Slovo(p + 8));
  }
  const bool zCislic = cislic < 16 && p[cislic] == ';';  // 16 bytes from p are there
  if (zCislic) {
    p += cislic;
  } else {
    // Eight bytes at a time to the next ";", CR or LF.
    for (;;) {
      if (aKonec - p < 8) {
        for (; p < aKonec && *p != ';' && !JeKonecRadku(*p); ++p) {
          vse |= static_cast<unsigned char>(*p);
        }
        break;
      }
      const std::uint64_t w = Slovo(p);
      const std::uint64_t konce = Rovno(w, ';') | Rovno(w, '\n') | Rovno(w, '\r');
      if (konce != 0) {
        const int bajtu = std::countr_zero(konce) / 8;
        vse |= w & ((std::uint64_t{1} << (8 * bajtu)) - 1);
        p += bajtu;
        break;
      }
      vse |= w;
      p += 8;
    }
  }
  if (p == aKonec || *p != ';') return false;
  const char* const icoKonec = p++;
  if (!BezneCislo(p, aKonec, 9, semafor)) return false;
  aRadek.id = static_cast<std::int64_t>(id);
  aRadek.ico = std::string_view(ico, static_cast<std::size_t>(icoKonec - ico));
  // Blanks around the ICO are rare; only then is it trimmed.
  if (!aRadek.ico.empty() && (static_cast<unsigned char>(aRadek.ico.front()) <= 32 ||
                              static_cast<unsigned char>(aRadek.ico.back()) <= 32)) {
    aRadek.ico = OrizniRidici(aRadek.ico);
  }
  aRadek.semafor = static_cast<std::int32_t>(semafor);
  aRadek.ascii = (vse & kVysoke) == 0;
  aRadek.cislice = zCislic;
  return true;
}

// ---- the usual line, found in a window of 32 bytes ----

// A full list is a million lines of the same shape. Read field after field, each field's end
// waits for the digits before it and the next line's start for all three: one chain of loads
// and scans per line, which took most of the parse. Comparing the 32 bytes at a line's start
// with the digits, ";", CR and LF all at once finds the fields and the line's end together,
// so the next line starts before this one's fields are converted and lines overlap.

// A comparison of sixteen bytes (its type in GCC and clang): each byte all ones where it
// holds, zero where not.
using tPorovnani16 = signed char __attribute__((vector_size(16)));

// The two comparisons of a window's 32 bytes as bits: byte i in bit i.
[[gnu::always_inline]] inline std::uint64_t Bity32(tPorovnani16 aPrvnich16,
                                                   tPorovnani16 aDalsich16) {
#if defined(__SSE2__)
  const auto bity = [](tPorovnani16 v) {
    return static_cast<std::uint64_t>(
        static_cast<std::uint32_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(v))));
  };
#else
  // The top bits gathered into the top byte of a product, eight bytes at a time.
  const auto bity = [](tPorovnani16 v) {
    const tSlova16 s = reinterpret_cast<tSlova16>(v) & kVysoke;
    return ((s[0] * 0x0002040810204081ull) >> 56) | ((s[1] * 0x0002040810204081ull) >> 56) << 8;
  };
#endif
  return bity(aPrvnich16) | bity(aDalsich16) << 16;
}

// The bytes the window takes: the usual line must lie whole within it.
constexpr std::ptrdiff_t kOkno = 32;

// The usual line of a full list, read from the kOkno bytes at p: 1 to 8 digits, ";", 0 to
// tKratkyText::kVMiste digits, ";", 1 to 8 digits, then CR or LF. False for any other line,
// which CtiBezny and the general rules read as before (they read this shape the same way).
struct tOknoRadek {
  std::int64_t id;
  const char* ico;
  std::size_t icoDelka;
  std::int32_t semafor;
  std::ptrdiff_t delka;  // the line with its end
};

[[gnu::always_inline]] inline bool CtiOkno(const char* p, tOknoRadek& aRadek) {
  const tBajty16 a = Bajty16(p), b = Bajty16(p + 16);
  const std::uint64_t cislice = Bity32(a - '0' <= 9, b - '0' <= 9);
  const std::uint64_t stredniky = Bity32(a == ';', b == ';');
  const std::uint64_t lf = Bity32(a == '\n', b == '\n');
  // With no line end in the window the fields would have to fill 31 bytes; they take at most 29.
  const int konec = std::countr_zero(lf | Bity32(a == '\r', b == '\r') | std::uint64_t{1} << 31);
  const std::uint64_t jine = ~cislice & ((std::uint64_t{1} << konec) - 1);
  // Digits apart from exactly two ";" (without the second lowest bit no second ";", with a
  // third bit a third).
  const std::uint64_t druhy = jine & (jine - 1);
  if ((jine & ~stredniky) != 0 || druhy == 0 || (druhy & (druhy - 1)) != 0) return false;
  const int strednik1 = std::countr_zero(jine);
  const int strednik2 = 63 - std::countl_zero(jine);
  const int icoDelka = strednik2 - strednik1 - 1;
  const int semaforDelka = konec - strednik2 - 1;
  if (strednik1 < 1 || strednik1 > 8 || icoDelka > static_cast<int>(tKratkyText::kVMiste) ||
      semaforDelka < 1 || semaforDelka > 8) {
    return false;
  }
  aRadek.id = HodnotaCislic(Slovo(p), strednik1);
  aRadek.ico = p + strednik1 + 1;
  aRadek.icoDelka = static_cast<std::size_t>(icoDelka);
  aRadek.semafor = static_cast<std::int32_t>(HodnotaCislic(Slovo(p + strednik2 + 1), semaforDelka));
  // CR LF: an LF right behind a line end that is no LF.
  aRadek.delka = konec + 1 + static_cast<int>((lf >> (konec + 1)) & ~(lf >> konec) & 1);
  return true;
}

// ---- refused ICOs ----

// An ICO with a control character inside (the ends are trimmed) is no identification number
// but a broken or hostile line; stored, it would reach the ERP as is.
bool IcoMaRidici(std::string_view aIco, bool aAscii) {
  if (!aAscii) return ObsahujeRidiciZnak(aIco);
  for (const char c : aIco) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// ---- memory ----

// What a list may take in memory while it is read: its records, the heap blocks of long ICOs
// and a converted copy of a UTF-16 text, counted against the bound of an unpacked list. Without
// it a text of short lines within the bound becomes many times its size in records (two-byte
// lines: 16 times), so a small answer could take gigabytes. With it the text and the list
// together stay within twice the bound.
class tRozpocet {
 public:
  explicit tRozpocet(std::uint64_t aLimitB) : fLimitB(aLimitB), fZbyvaB(fLimitB) {}

  void Uber(std::uint64_t aB) {
    if (aB > fZbyvaB) {
      throw tChyba(
          Format("Položky seznamu by zabraly více než %d B paměti (MaxUnpackedMB).", {fLimitB}));
    }
    fZbyvaB -= aB;
  }

  // The heap block of a long ICO, with the allocator's overhead.
  void UberText(const tKratkyText& aText) {
    if (const std::size_t b = aText.BajtuMimo()) Uber(b + 16);
  }

  // Room for one more record (PridejDoMista), the growth of the list's storage charged before
  // it happens. The check is made for every line of a list, the growth seldom.
  template <class TPole>
  [[gnu::always_inline]] void Misto(TPole& aPolozky) {
    if (aPolozky.size() == aPolozky.capacity()) [[unlikely]] {
      Zvetsi(aPolozky);
    }
  }

  std::uint64_t Zbyva() const { return fZbyvaB; }

 private:
  template <class TPole>
  [[gnu::noinline]] void Zvetsi(TPole& aPolozky) {
    const std::size_t nova = std::max<std::size_t>(16, 2 * aPolozky.capacity());
    Uber((nova - aPolozky.capacity()) * sizeof(typename TPole::value_type));
    aPolozky.reserve(nova);
  }

  std::uint64_t fLimitB;
  std::uint64_t fZbyvaB;
};

// ---- text ----

enum class tKodovani { Cp1250, Utf8, PlatneUtf8 };

// The text of a list's stream from its position, with the encoding its byte-order mark names.
struct tText {
  std::string_view text;
  tKodovani kodovani = tKodovani::Cp1250;
  std::string utf16;   // the text converted, when it has a UTF-16 mark
  std::string prevod;  // the current line converted, when it needs it
};

// Empties aPolozky, reads the text of aZdroj into aText and reserves one item per line end,
// but no more than aMinRadek (the shortest line, line end included, that can make an item)
// and aRozpocet allow, so that blank lines do not reserve room. Storage that already holds
// that many items, but not more than twice as many, is written again: its pages are resident
// and need no faults.
template <class TPole>
void Zacni(tPametovyProud& aZdroj, TPole& aPolozky, std::size_t aMinRadek, tText& aText,
           tRozpocet& aRozpocet) {
  aPolozky.clear();
  aText.text = aZdroj.ReadToEnd();
  if (aText.text.starts_with("\xEF\xBB\xBF")) {
    aText.text.remove_prefix(3);
    aText.kodovani = tKodovani::Utf8;
  } else if (aText.text.starts_with("\xFF\xFE") || aText.text.starts_with("\xFE\xFF")) {
    // Two bytes of UTF-16 become at most three of UTF-8.
    aRozpocet.Uber(aText.text.size() / 2 * 3);
    aText.utf16 = Utf16NaUtf8(aText.text.substr(2), aText.text[0] == '\xFE');
    aText.text = aText.utf16;
    aText.kodovani = tKodovani::PlatneUtf8;
  }
  std::size_t konceRadku = Pocet(aText.text, '\n');
  if (konceRadku == 0) konceRadku = Pocet(aText.text, '\r');
  const std::size_t polozek =
      std::min({konceRadku + 1, aText.text.size() / aMinRadek + 1,
                static_cast<std::size_t>(aRozpocet.Zbyva() / sizeof(typename TPole::value_type))});
  aRozpocet.Uber(polozek * sizeof(typename TPole::value_type));
  if (aPolozky.capacity() < polozek || aPolozky.capacity() / 2 > polozek) TPole().swap(aPolozky);
  aPolozky.reserve(polozek);
}

// The line that starts at aOd, as UTF-8: as it stands when it is pure ASCII (or the text is
// valid UTF-8), otherwise converted into aPrevod. aKonecRadku gets the line's end.
std::string_view Radek(const char* aOd, const char* aKonec, tKodovani aKodovani,
                       std::string& aPrevod, const char*& aKonecRadku) {
  bool ascii;
  aKonecRadku = KonecRadku(aOd, aKonec, ascii);
  const std::string_view radek(aOd, static_cast<std::size_t>(aKonecRadku - aOd));
  if (ascii || aKodovani == tKodovani::PlatneUtf8) return radek;
  aPrevod = aKodovani == tKodovani::Cp1250 ? Cp1250NaUtf8(radek) : OpravUtf8(radek);
  return aPrevod;
}

// Past the line end (CR LF, LF or CR) at p, if there is one.
const char* ZaKoncemRadku(const char* p, const char* aKonec) {
  if (p < aKonec && *p++ == '\r' && p < aKonec && *p == '\n') ++p;
  return p;
}

}  // namespace

void tCreditCheckDataPolozka::Nacti(std::string_view aVstup) {
  const char* p = aVstup.data();
  const char* const konec = p + aVstup.size();
  tBeznyRadek bezny;
  if (CtiBezny(p, konec, bezny) && (p == konec || *p == ';')) {
    IdZaznamu = bezny.id;
    Ico.assign(bezny.ico);
    Semafor = bezny.semafor;
    return;
  }

  const std::string_view radek = OrizniRidici(aVstup);
  const char* const zacatek = radek.data();
  const char* const konecRadku = zacatek + radek.size();
  const char* const strednik1 = std::find(zacatek, konecRadku, ';');
  const char* const strednik2 =
      strednik1 == konecRadku ? konecRadku : std::find(strednik1 + 1, konecRadku, ';');
  if (strednik2 == konecRadku) {  // fewer than three fields
    IdZaznamu = -1;
    Ico.clear();
    Semafor = -1;
    return;
  }
  if (!CtiCislo(zacatek, strednik1, IdZaznamu)) IdZaznamu = -1;
  Ico.assign(OrizniRidici(
      std::string_view(strednik1 + 1, static_cast<std::size_t>(strednik2 - strednik1 - 1))));
  if (!CtiCislo(strednik2 + 1, std::find(strednik2 + 1, konecRadku, ';'), Semafor)) Semafor = -1;
}

void tCreditCheckZaniklaPolozka::Nacti(std::string_view aVstup) {
  Ico.assign(OrizniRidici(aVstup));
}

void tCreditCheckDataPolozky::Nacti(tPametovyProud* aZdroj, std::uint64_t aMaxB) {
  if (aZdroj == nullptr) return;
  tText t;
  tRozpocet rozpocet(aMaxB);
  Zacni(*aZdroj, fPolozky, 4, t, rozpocet);  // "1;;" and a line end make the shortest item line
  const char* p = t.text.data();
  const char* const konec = p + t.text.size();
  while (p < konec) {
    for (tOknoRadek r; konec - p >= kOkno && CtiOkno(p, r); p += r.delka) {
      if (r.id > 0) {
        rozpocet.Misto(fPolozky);
        fPolozky.PridejDoMista(r.id, tKratkyText::VMiste(r.ico, r.icoDelka), r.semafor);
      }
    }
    if (p == konec) break;
    const char* z = p;
    tBeznyRadek bezny;
    // The usual line is read in place and, when it is an item, built right in the list; the
    // fields after the third do not matter.
    if (CtiBezny(z, konec, bezny) && (bezny.ascii || t.kodovani == tKodovani::PlatneUtf8) &&
        (z == konec || JeKonecRadku(*z) || *z == ';')) {
      if (bezny.id > 0 && (bezny.cislice || !IcoMaRidici(bezny.ico, bezny.ascii))) {
        rozpocet.Misto(fPolozky);
        if (bezny.ico.size() <= tKratkyText::kVMiste && konec - bezny.ico.data() >= 12) {
          fPolozky.PridejDoMista(bezny.id, tKratkyText::VMiste(bezny.ico.data(), bezny.ico.size()),
                                 bezny.semafor);
        } else {
          fPolozky.PridejDoMista(bezny.id, bezny.ico, bezny.semafor);
          rozpocet.UberText(fPolozky.back().Ico);
        }
      }
      if (z < konec && *z == ';') z = KonecRadku(z, konec, bezny.ascii);
    } else {
      // Any other line is read into a new last element, which goes again if it is no item.
      rozpocet.Misto(fPolozky);
      tCreditCheckDataPolozka& polozka = fPolozky.PridejDoMista();
      polozka.Nacti(Radek(p, konec, t.kodovani, t.prevod, z));
      if (polozka.IdZaznamu <= 0 || ObsahujeRidiciZnak(polozka.Ico)) {
        fPolozky.pop_back();
      } else {
        rozpocet.UberText(polozka.Ico);
      }
    }
    p = ZaKoncemRadku(z, konec);
  }
}

void tCreditCheckZaniklePolozky::Nacti(tPametovyProud* aZdroj, std::uint64_t aMaxB) {
  if (aZdroj == nullptr) return;
  tText t;
  tRozpocet rozpocet(aMaxB);
  Zacni(*aZdroj, fPolozky, 2, t, rozpocet);  // one character and a line end
  const char* p = t.text.data();
  const char* const konec = p + t.text.size();
  while (p < konec) {
    const char* z;
    rozpocet.Misto(fPolozky);
    tCreditCheckZaniklaPolozka& polozka = fPolozky.PridejDoMista();
    polozka.Nacti(Radek(p, konec, t.kodovani, t.prevod, z));
    if (polozka.Ico.empty() || ObsahujeRidiciZnak(polozka.Ico)) {
      fPolozky.pop_back();
    } else {
      rozpocet.UberText(polozka.Ico);
    }
    p = ZaKoncemRadku(z, konec);
  }
}

}  // namespace vendrel
