#include "creditcheck/KratkyText.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vendrel {
namespace {

// Lengths around the edge of the text kept in place, each built every way a list builds one.
TEST(KratkyText, KeepsEveryLengthAcrossCopyMoveAndAssignment) {
  const std::string zdroj = "0123456789abcdefghij" + std::string(40, 'z');
  for (const std::size_t n : {0, 1, 7, 8, 9, 11, 12, 13, 40}) {
    const std::string text = zdroj.substr(0, n);
    tKratkyText a(text);
    EXPECT_EQ(a, text);
    EXPECT_EQ(a.size(), n);
    EXPECT_EQ(a.empty(), n == 0);
    EXPECT_EQ(a.BajtuMimo() > 0, n > tKratkyText::kVMiste) << n;
    if (n <= tKratkyText::kVMiste) {
      EXPECT_EQ(tKratkyText::VMiste(zdroj.data(), n), text) << n;
    }

    tKratkyText kopie(a);
    tKratkyText presunuto(std::move(kopie));
    EXPECT_EQ(presunuto, text);
    EXPECT_TRUE(kopie.empty());  // NOLINT(bugprone-use-after-move): a moved-from text is empty
    tKratkyText prirazeno("x");
    prirazeno = a;
    EXPECT_EQ(prirazeno, text);
    prirazeno = std::string_view(prirazeno).substr(n / 2);  // a view into itself
    EXPECT_EQ(prirazeno, text.substr(n / 2));
    a.clear();
    EXPECT_EQ(a, "");
  }
}

TEST(KratkyText, ComparesWithTextsAndGrowsInAVector) {
  std::vector<tKratkyText> v;
  for (int i = 0; i < 100; ++i) v.emplace_back(std::string(static_cast<std::size_t>(i % 20), 'a'));
  for (int i = 0; i < 100; ++i) EXPECT_EQ(v[static_cast<std::size_t>(i)].size(), i % 20u);
  EXPECT_TRUE(v[3] == "aaa");
  EXPECT_TRUE(std::string("aaa") == v[3]);
  EXPECT_FALSE(v[3] == v[4]);
  EXPECT_TRUE(v[15] == v[35]);
}

}  // namespace
}  // namespace vendrel
