// Deterministic item texts of the substitute CreditCheck service: the active-subject list
// ("IdZaznamu;Ico;Semafor" per line) and the defunct-subject list (one ICO per line), CR LF
// line ends, ASCII only (so the text reads the same as Windows-1250 and as UTF-8).
// The same seed, country, kind and settings always give the same bytes. Rows named in the
// bad-row positions carry a 12-digit ICO, too long for the staging column, so that imports
// can be made to fail on chosen rows.
// Thread-safe: pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vendrel::sim {

enum class tZeme { CZ, SK };
enum class tDruh { Aktivni, Zanikle };

// Lower-case names as they appear in paths, options and statistics: "cz", "sk", "active",
// "defunct".
std::string_view JmenoZeme(tZeme aZeme);
std::string_view JmenoDruhu(tDruh aDruh);

// An inclusive range of 1-based line numbers.
struct tRozsah {
  std::uint64_t Od = 0;
  std::uint64_t Do = 0;
  bool operator==(const tRozsah&) const = default;
};

// Parses "3,10-20,57" (blanks ignored, empty text = no positions) into sorted, merged
// ranges. Throws tChyba on anything else, including 0 and a reversed range.
std::vector<tRozsah> ParsujPozice(std::string_view aText);
// The inverse of ParsujPozice, "" for no positions.
std::string PopisPozic(const std::vector<tRozsah>& aPozice);

struct tNastaveniSeznamu {
  std::uint64_t Pocet = 0;
  std::vector<tRozsah> ChybneRadky;  // sorted and merged, as ParsujPozice gives them
  bool operator==(const tNastaveniSeznamu&) const = default;
};

// The item text of one list. Record numbers ascend from a seed-dependent start with gaps of
// 1 to 3; ICOs are 8 digits with a valid check digit, distinct within a list of up to
// 10,000,000 items (the largest size the service accepts); ratings are 0 to 4.
std::string GenerujText(tZeme aZeme, tDruh aDruh, std::uint64_t aSeed,
                        const tNastaveniSeznamu& aNastaveni);

}  // namespace vendrel::sim
