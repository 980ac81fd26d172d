#include "creditcheck/CreditCheckPolozky.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <type_traits>

#include "common/Kodovani.h"
#include "creditcheck/Utf8.h"

namespace vendrel {
namespace {

// The number rule of the item fields: blanks (0x20) in front, an optional sign, then decimal
// digits within T's range, or hexadecimal digits after "$", "0x", "0X", "x" or "X" filling at
// most T's width (two's complement). Nothing may follow.
template <class T>
bool CtiCislo(std::string_view aText, T& aHodnota) {
  using U = std::make_unsigned_t<T>;
  const char* p = aText.data();
  const char* const konec = p + aText.size();
  while (p < konec && *p == ' ') ++p;
  bool zaporne = false;
  if (p < konec && (*p == '+' || *p == '-')) zaporne = *p++ == '-';
  int zaklad = 10;
  if (p < konec && (*p == '$' || *p == 'x' || *p == 'X')) {
    zaklad = 16;
    ++p;
  } else if (konec - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    zaklad = 16;
    p += 2;
  }
  // from_chars into an unsigned type takes digits only: no sign, no prefix, no blanks.
  U velikost = 0;
  const auto [kde, chyba] = std::from_chars(p, konec, velikost, zaklad);
  if (chyba != std::errc() || kde != konec) return false;
  if (zaklad == 10) {
    const U mez = static_cast<U>(std::numeric_limits<T>::max()) + (zaporne ? 1 : 0);
    if (velikost > mez) return false;
  }
  aHodnota = static_cast<T>(zaporne ? static_cast<U>(U{0} - velikost) : velikost);
  return true;
}

enum class tKodovani { Cp1250, Utf8, PlatneUtf8 };

// Splits aText into lines and hands every line, as UTF-8, to aRadek. Pure ASCII lines are
// passed as they stand; only the others are converted.
template <class F>
void ProRadky(std::string_view aText, tKodovani aKodovani, F&& aRadek) {
  const char* p = aText.data();
  const char* const konec = p + aText.size();
  std::string prevod;
  while (p < konec) {
    const char* z = p;
    unsigned char vse = 0;  // OR of the line's bytes: bit 7 tells a non-ASCII line
    while (z < konec && *z != '\n' && *z != '\r') vse |= static_cast<unsigned char>(*z++);
    const std::string_view radek(p, static_cast<std::size_t>(z - p));
    if (vse < 0x80 || aKodovani == tKodovani::PlatneUtf8) {
      aRadek(radek);
    } else {
      prevod = aKodovani == tKodovani::Cp1250 ? Cp1250NaUtf8(radek) : OpravUtf8(radek);
      aRadek(std::string_view(prevod));
    }
    if (z < konec && *z++ == '\r' && z < konec && *z == '\n') ++z;
    p = z;
  }
}

// Reads the text of aZdroj and appends every line that aJePolozka accepts to aPolozky.
// aMinRadek is the shortest line (line end included) that can be an item: it caps the room
// reserved from the count of line ends, so blank lines do not reserve room.
template <class TPolozka, class F>
void NactiSeznam(tPametovyProud& aZdroj, std::vector<TPolozka>& aPolozky, std::size_t aMinRadek,
                 F&& aJePolozka) {
  aPolozky.clear();
  std::string_view text = aZdroj.ReadToEnd();
  std::string utf16;  // the text converted, when it is UTF-16
  tKodovani kodovani = tKodovani::Cp1250;
  if (text.starts_with("\xEF\xBB\xBF")) {
    text.remove_prefix(3);
    kodovani = tKodovani::Utf8;
  } else if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
    utf16 = Utf16NaUtf8(text.substr(2), text[0] == '\xFE');
    text = utf16;
    kodovani = tKodovani::PlatneUtf8;
  }

  std::size_t konceRadku = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  if (konceRadku == 0) {
    konceRadku = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\r'));
  }
  aPolozky.reserve(std::min(konceRadku + 1, text.size() / aMinRadek + 1));

  TPolozka polozka;
  ProRadky(text, kodovani, [&](std::string_view aRadek) {
    polozka.Nacti(aRadek);
    if (aJePolozka(polozka)) aPolozky.push_back(polozka);
  });
}

}  // namespace

void tCreditCheckDataPolozka::Nacti(std::string_view aVstup) {
  const std::string_view radek = OrizniRidici(aVstup);
  const std::size_t strednik1 = radek.find(';');
  const std::size_t strednik2 =
      strednik1 == std::string_view::npos ? strednik1 : radek.find(';', strednik1 + 1);
  if (strednik2 == std::string_view::npos) {
    IdZaznamu = -1;
    Ico.clear();
    Semafor = -1;
    return;
  }
  const std::string_view treti = radek.substr(strednik2 + 1);
  if (!CtiCislo(radek.substr(0, strednik1), IdZaznamu)) IdZaznamu = -1;
  Ico.assign(OrizniRidici(radek.substr(strednik1 + 1, strednik2 - strednik1 - 1)));
  if (!CtiCislo(treti.substr(0, treti.find(';')), Semafor)) Semafor = -1;
}

void tCreditCheckZaniklaPolozka::Nacti(std::string_view aVstup) {
  Ico.assign(OrizniRidici(aVstup));
}

void tCreditCheckDataPolozky::Nacti(tPametovyProud* aZdroj) {
  if (aZdroj == nullptr) return;
  // "1;;" and a line end is the shortest line that makes an item.
  NactiSeznam(*aZdroj, fPolozky, 4,
              [](const tCreditCheckDataPolozka& aPolozka) { return aPolozka.IdZaznamu > 0; });
}

void tCreditCheckZaniklePolozky::Nacti(tPametovyProud* aZdroj) {
  if (aZdroj == nullptr) return;
  NactiSeznam(*aZdroj, fPolozky, 2,
              [](const tCreditCheckZaniklaPolozka& aPolozka) { return !aPolozka.Ico.empty(); });
}

}  // namespace vendrel
