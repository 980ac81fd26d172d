/*
 * Generates the deterministic list texts, and parses and prints lists of bad-row positions.
 * GenerujText seeds a splitmix64 stream from the seed, country and kind, and draws a multiplier,
 * an offset and a starting record number from it. It then walks the rows: each row's ICO base is
 * an affine map of the row index modulo 10^7 that is then given a check digit, and each row draws
 * one more number for its rating and its record-number gap. Bad rows are found by moving a single
 * iterator forward through the sorted, merged ranges that ParsujPozice returns, so the ranges must
 * stay in that order.
 */
#include "tools/sim/Polozky.h"

#include <algorithm>
#include <charconv>

#include "common/Chyba.h"

namespace vendrel::sim {

namespace {

// splitmix64: small, fast and the same on every platform, which keeps lists reproducible.
class tNahoda {
 public:
  // The seed is the whole state; equal seeds give equal sequences.
  explicit tNahoda(std::uint64_t aSemeno) : fStav(aSemeno) {}
  std::uint64_t Dalsi() {
    std::uint64_t z = (fStav += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t fStav;
};

constexpr std::uint64_t kZakladu = 10'000'000;  // 7-digit ICO bases; the 8th digit checks them

// Writes aCislice decimal digits of aHodnota, with leading zeros.
void PripisCislo(std::string& aCil, std::uint64_t aHodnota, int aCislice) {
  // aCislice must be at most 20. Digits are produced from the right, so a value with more digits
  // than aCislice loses its high digits.
  char buf[20];
  for (int i = aCislice - 1; i >= 0; --i) {
    buf[i] = static_cast<char>('0' + aHodnota % 10);
    aHodnota /= 10;
  }
  aCil.append(buf, static_cast<std::size_t>(aCislice));
}

void PripisCislo(std::string& aCil, std::uint64_t aHodnota) {
  char buf[24];
  // A 64-bit value has at most 20 decimal digits, so the 24-byte buffer is large enough and ec is
  // not checked.
  auto [konec, ec] = std::to_chars(buf, buf + sizeof buf, aHodnota);
  (void)ec;
  aCil.append(buf, konec);
}

// The 8-digit ICO of a 7-digit base: weights 8..2 and the modulo-11 check digit.
std::uint64_t IcoZeZakladu(std::uint64_t aZaklad) {
  // Weights 2..8 are applied from the last base digit backwards. For example, base 1 gives sum 2
  // and check digit (11-2)%10 = 9, so the ICO 19 prints as 00000019. A remainder of 1 gives check
  // digit 0.
  std::uint64_t soucet = 0;
  std::uint64_t z = aZaklad;
  for (int vaha = 2; vaha <= 8; ++vaha) {
    soucet += (z % 10) * static_cast<std::uint64_t>(vaha);
    z /= 10;
  }
  return aZaklad * 10 + (11 - soucet % 11) % 10;
}

std::uint64_t CtiCislo(std::string_view aText, std::string_view aCele) {
  std::uint64_t hodnota = 0;
  auto [p, ec] = std::from_chars(aText.data(), aText.data() + aText.size(), hodnota);
  // Zero is rejected because rows are numbered from 1.
  if (aText.empty() || ec != std::errc() || p != aText.data() + aText.size() || hodnota == 0) {
    throw tChyba("invalid row position '" + std::string(aText) + "' in '" + std::string(aCele) +
                 "' (expected e.g. 3,10-20,57)");
  }
  return hodnota;
}

}  // namespace

std::string_view JmenoZeme(tZeme aZeme) {
  return aZeme == tZeme::CZ ? "cz" : "sk";
}

std::string_view JmenoDruhu(tDruh aDruh) {
  return aDruh == tDruh::Aktivni ? "active" : "defunct";
}

std::vector<tRozsah> ParsujPozice(std::string_view aText) {
  std::string bezMezer;
  // Blanks are removed first, so "3, 10 - 20" parses like "3,10-20".
  for (char c : aText) {
    if (c != ' ') bezMezer += c;
  }
  std::vector<tRozsah> rozsahy;
  std::string_view zbytek = bezMezer;
  while (!zbytek.empty()) {
    auto carka = zbytek.find(',');
    std::string_view kus = zbytek.substr(0, carka);
    zbytek = carka == std::string_view::npos ? std::string_view() : zbytek.substr(carka + 1);
    auto pomlcka = kus.find('-');
    tRozsah r;
    // A piece without '-' is a single row. "5-" leaves an empty upper part and ",," leaves an
    // empty piece; CtiCislo rejects both.
    r.Od = CtiCislo(kus.substr(0, pomlcka), aText);
    r.Do = pomlcka == std::string_view::npos ? r.Od : CtiCislo(kus.substr(pomlcka + 1), aText);
    if (r.Do < r.Od) {
      throw tChyba("reversed row range '" + std::string(kus) + "' in '" + std::string(aText) + "'");
    }
    rozsahy.push_back(r);
    // Only a comma at the very end reaches this point with nothing left, because "1,,2" has
    // already thrown on its empty middle piece.
    if (carka != std::string_view::npos && zbytek.empty()) {
      throw tChyba("trailing comma in row positions '" + std::string(aText) + "'");
    }
  }
  // Ranges are sorted by start, then touching ranges merge as well as overlapping ones. For
  // example, "5-9,1-3,4-6" becomes 1-9, and "2,1" becomes 1-2.
  std::sort(rozsahy.begin(), rozsahy.end(),
            [](const tRozsah& a, const tRozsah& b) { return a.Od < b.Od; });
  std::vector<tRozsah> slouceno;
  for (const auto& r : rozsahy) {
    if (!slouceno.empty() && r.Od <= slouceno.back().Do + 1) {
      slouceno.back().Do = std::max(slouceno.back().Do, r.Do);
    } else {
      slouceno.push_back(r);
    }
  }
  return slouceno;
}

std::string PopisPozic(const std::vector<tRozsah>& aPozice) {
  std::string text;
  for (const auto& r : aPozice) {
    if (!text.empty()) text += ',';
    PripisCislo(text, r.Od);
    // A single-row range prints as one number, so ParsujPozice of the output gives the same ranges
    // back.
    if (r.Do != r.Od) {
      text += '-';
      PripisCislo(text, r.Do);
    }
  }
  return text;
}

std::string GenerujText(tZeme aZeme, tDruh aDruh, std::uint64_t aSeed,
                        const tNastaveniSeznamu& aNastaveni) {
  // Each list gets its own stream, so changing one list's size leaves the others alone.
  tNahoda nahoda(aSeed * 4 + (aZeme == tZeme::SK ? 2 : 0) + (aDruh == tDruh::Zanikle ? 1 : 0));
  // The stream starts from seed*4 plus 2 for sk and 1 for defunct; for example, seed 1 sk-defunct
  // starts from 7. Its first draw is discarded.
  nahoda.Dalsi();
  std::uint64_t nasobek = nahoda.Dalsi() % kZakladu;
  nasobek |= 1;  // odd and not divisible by 5: coprime to 10^7, so bases do not repeat
  // Setting the low bit makes the value odd. An odd multiple of 5 plus 2 ends in 7 (15 becomes 17)
  // and stays below 10^7. This makes the multiplier invertible modulo 10^7, so indices
  // 0..9,999,999 map to distinct bases.
  if (nasobek % 5 == 0) nasobek += 2;
  const std::uint64_t posun = nahoda.Dalsi() % kZakladu;
  // The first record number lies in 100000..999999.
  std::uint64_t idZaznamu = 100'000 + nahoda.Dalsi() % 900'000;

  const bool aktivni = aDruh == tDruh::Aktivni;
  std::string text;
  // An estimate only: about 22 bytes per active line and 10 per defunct line (8 digits plus CR
  // LF). Bad rows make lines longer.
  text.reserve(aNastaveni.Pocet * (aktivni ? 22 : 10));
  auto chybny = aNastaveni.ChybneRadky.begin();
  for (std::uint64_t i = 0; i < aNastaveni.Pocet; ++i) {
    const std::uint64_t radek = i + 1;
    while (chybny != aNastaveni.ChybneRadky.end() && chybny->Do < radek) ++chybny;
    // Rows ascend, so the iterator only moves forward. Ranges that end before this row are passed,
    // and the row is bad if the next range starts at or before it.
    const bool jeChybny = chybny != aNastaveni.ChybneRadky.end() && chybny->Od <= radek;
    // Drawn for every row, bad or not and active or not, so each row's values do not depend on
    // which rows are marked bad.
    const std::uint64_t nahodne = nahoda.Dalsi();
    // Both factors are below 10^7, so the product stays far below 2^64. Taking i modulo 10^7
    // repeats bases only in lists longer than 10^7.
    const std::uint64_t ico = IcoZeZakladu((nasobek * (i % kZakladu) + posun) % kZakladu);
    if (aktivni) {
      PripisCislo(text, idZaznamu);
      text += ';';
    }
    // Two 9s on each side of the 8 digits give the 12-digit ICO.
    if (jeChybny) text += "99";
    PripisCislo(text, ico, 8);
    if (jeChybny) text += "99";
    if (aktivni) {
      text += ';';
      text += static_cast<char>('0' + nahodne % 5);
      // The draw's low part picks the rating 0..4, and its high 32 bits pick a gap of 1..3 to the
      // next record number.
      idZaznamu += 1 + (nahodne >> 32) % 3;
    }
    text += "\r\n";
  }
  return text;
}

}  // namespace vendrel::sim
