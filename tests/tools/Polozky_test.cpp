/*
 * Tests the list text the simulator generates and the bad-row positions it accepts. GenerujText
 * takes a country, a list kind, a seed and a tNastaveniSeznamu, and builds CRLF-ended lines with
 * valid, unique ICOs. ParsujPozice and PopisPozic read and print the 1-based rows whose ICO is
 * made longer. The parametrized tests run for all four country and kind pairs.
 */
#include "tools/sim/Polozky.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "SimKlient.h"
#include "common/Chyba.h"

namespace vendrel::sim {
namespace {

using test::Radky;

// The modulo-11 check digit of an 8-digit ICO, computed here from its definition.
bool PlatneIco(const std::string& aIco) {
  // Weights run from 8 down to 2 over the first seven digits, and the check digit is 11 minus the
  // sum mod 11. The final mod 10 folds 10 and 11 to 0 and 1: a sum of 33 gives 33%11=0, 11-0=11,
  // 11%10=1. Only indices 0 to 7 are read, so the caller must pass eight digits, which the regexes
  // ensure.
  int soucet = 0;
  for (int i = 0; i < 7; ++i) soucet += (aIco[i] - '0') * (8 - i);
  return aIco[7] - '0' == (11 - soucet % 11) % 10;
}

tNastaveniSeznamu Seznam(std::uint64_t aPocet, std::string_view aChybne = "") {
  tNastaveniSeznamu n;
  n.Pocet = aPocet;
  // An empty text gives no bad rows; malformed text throws tChyba before any list is generated.
  n.ChybneRadky = ParsujPozice(aChybne);
  return n;
}

struct tPripad {
  tZeme Zeme;
  tDruh Druh;
};

class GenerujTextTest : public ::testing::TestWithParam<tPripad> {};

TEST_P(GenerujTextTest, LinesHaveTheServiceFormat) {
  const auto [zeme, druh] = GetParam();
  const std::string text = GenerujText(zeme, druh, 7, Seznam(5000));
  ASSERT_TRUE(text.ends_with("\r\n"));
  const std::vector<std::string> radky = Radky(text);
  ASSERT_EQ(radky.size(), 5000u);

  // Active lines are id;ICO;rating with a rating from 0 to 4, and defunct lines hold only the ICO.
  const std::regex aktivni(R"((\d+);(\d{8});([0-4]))");
  const std::regex zanikla(R"(\d{8})");
  std::set<std::string> ica;
  long long predchozi = 0;
  std::set<char> hodnoceni;
  for (const std::string& radek : radky) {
    std::smatch m;
    std::string ico = radek;
    if (druh == tDruh::Aktivni) {
      ASSERT_TRUE(std::regex_match(radek, m, aktivni)) << radek;
      const long long id = std::stoll(m[1]);
      // Ids must strictly increase, and starting from 0 also requires the first id to be positive.
      EXPECT_GT(id, predchozi) << radek;
      predchozi = id;
      ico = m[2];
      hodnoceni.insert(m[3].str()[0]);
    } else {
      ASSERT_TRUE(std::regex_match(radek, zanikla)) << radek;
    }
    EXPECT_TRUE(PlatneIco(ico)) << radek;
    EXPECT_TRUE(ica.insert(ico).second) << "repeated ICO " << ico;
  }
  if (druh == tDruh::Aktivni) {
    // Across 5000 lines every rating from 0 to 4 must appear at least once.
    EXPECT_EQ(hodnoceni.size(), 5u);
  }
}

TEST_P(GenerujTextTest, SameSeedSameTextOtherSeedOtherText) {
  const auto [zeme, druh] = GetParam();
  const tNastaveniSeznamu n = Seznam(300);
  EXPECT_EQ(GenerujText(zeme, druh, 3, n), GenerujText(zeme, druh, 3, n));
  // Only the seed differs between these two calls, so the texts must differ because of it.
  EXPECT_NE(GenerujText(zeme, druh, 3, n), GenerujText(zeme, druh, 4, n));
  // A longer list starts with the shorter one: growing a list only appends.
  EXPECT_TRUE(GenerujText(zeme, druh, 3, Seznam(400)).starts_with(GenerujText(zeme, druh, 3, n)));
}

TEST_P(GenerujTextTest, BadRowsOnlyLengthenTheirIco) {
  const auto [zeme, druh] = GetParam();
  const auto cisty = Radky(GenerujText(zeme, druh, 1, Seznam(40)));
  const auto spatny = Radky(GenerujText(zeme, druh, 1, Seznam(40, "1,10-12,40")));
  ASSERT_EQ(spatny.size(), 40u);
  const std::set<std::size_t> chybne{1, 10, 11, 12, 40};
  // A bad row's ICO has 12 digits instead of 8, and the rest of the line stays the same, hence the
  // size check of exactly four more.
  const std::regex dlouheIco(druh == tDruh::Aktivni ? R"(\d+;\d{12};[0-4])" : R"(\d{12})");
  for (std::size_t i = 0; i < 40; ++i) {
    // Positions are 1-based, so index i is row i+1; rows 1 and 40 test both ends of the list.
    if (chybne.contains(i + 1)) {
      EXPECT_TRUE(std::regex_match(spatny[i], dlouheIco)) << "line " << i + 1 << ": " << spatny[i];
      EXPECT_EQ(spatny[i].size(), cisty[i].size() + 4);
    } else {
      // Rows outside the bad list must equal the clean list exactly, so marking rows must not
      // shift what is generated for the others.
      EXPECT_EQ(spatny[i], cisty[i]) << "line " << i + 1;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllLists, GenerujTextTest,
                         ::testing::Values(tPripad{tZeme::CZ, tDruh::Aktivni},
                                           tPripad{tZeme::CZ, tDruh::Zanikle},
                                           tPripad{tZeme::SK, tDruh::Aktivni},
                                           tPripad{tZeme::SK, tDruh::Zanikle}));

TEST(GenerujText, ListsOfOneSeedDifferAndAnEmptyListIsEmpty) {
  const tNastaveniSeznamu n = Seznam(50);
  EXPECT_NE(GenerujText(tZeme::CZ, tDruh::Aktivni, 1, n),
            GenerujText(tZeme::SK, tDruh::Aktivni, 1, n));
  EXPECT_NE(GenerujText(tZeme::CZ, tDruh::Zanikle, 1, n),
            GenerujText(tZeme::SK, tDruh::Zanikle, 1, n));
  // A list of size 0 yields an empty string, not a lone line end.
  EXPECT_EQ(GenerujText(tZeme::CZ, tDruh::Aktivni, 1, Seznam(0)), "");
}

// Positions come out sorted, with overlapping or adjacent ranges merged: 1-5 and 4-8 become 1-8,
// and 1,2,3 becomes 1-3. Spaces around numbers and dashes are allowed, and PopisPozic prints a
// single row alone and a range with a dash.
TEST(ParsujPozice, AcceptsListsAndRanges) {
  const struct {
    const char* Text;
    std::vector<tRozsah> Ocekavano;
    const char* Popis;
  } pripady[] = {
      {"", {}, ""},
      {"3", {{3, 3}}, "3"},
      {"10-20,3", {{3, 3}, {10, 20}}, "3,10-20"},
      {"1-5,4-8", {{1, 8}}, "1-8"},
      {"1,2,3", {{1, 3}}, "1-3"},
      {" 7 - 9 , 11 ", {{7, 9}, {11, 11}}, "7-9,11"},
  };
  for (const auto& p : pripady) {
    EXPECT_EQ(ParsujPozice(p.Text), p.Ocekavano) << p.Text;
    EXPECT_EQ(PopisPozic(ParsujPozice(p.Text)), p.Popis) << p.Text;
  }
}

TEST(ParsujPozice, RefusesWhatIsNotAPosition) {
  // Each text is refused: zero, non-digits, a reversed range, an empty item at either end, a dash
  // missing a number on either side, a double dash, and a semicolon as separator.
  for (const char* text : {"0", "a", "5-3", "1,", ",1", "1-", "-1", "1--2", "1;2", "2-0"}) {
    EXPECT_THROW(ParsujPozice(text), tChyba) << text;
  }
}

}  // namespace
}  // namespace vendrel::sim
