#include "common/CiziText.h"

#include <gtest/gtest.h>

#include <string>

namespace vendrel {
namespace {

TEST(CiziText, ControlCharactersBecomeBlanks) {
  const struct {
    std::string vstup;
    std::string ocekavano;
  } pripady[] = {
      {"", ""},
      {"Chyba serveru: čšř", "Chyba serveru: čšř"},
      // A forged protocol line: the line end cannot start a line of its own.
      {"x\r\n2024-01-01 10:00:00 CZ: import dokončen",
       "x  2024-01-01 10:00:00 CZ: import dokončen"},
      {std::string("a\0b\tc\x1B[2Jd\x7F", 11), "a b c [2Jd "},
      {"C1\u0085\u009B, separators\u2028\u2029, bidi\u202E\u2066.", "C1  , separators  , bidi  ."},
      {"not UTF-8 \xFF\xC4", "not UTF-8 \uFFFD\uFFFD"},
  };
  for (const auto& p : pripady) EXPECT_EQ(CiziText(p.vstup), p.ocekavano) << p.vstup;
  EXPECT_TRUE(ObsahujeRidiciZnak("1234\u00855678"));
  EXPECT_TRUE(
      ObsahujeRidiciZnak(std::string("12\0"
                                     "34",
                                     5)));
  EXPECT_FALSE(ObsahujeRidiciZnak("12345678 čř €"));
}

TEST(CiziText, LongTextIsCutAndMarked) {
  EXPECT_EQ(CiziText("abcd", 4), "abcd");
  EXPECT_EQ(CiziText("abcde", 4), "abcd [zkráceno]");
  // Characters, not bytes: a multi-byte character is never split.
  EXPECT_EQ(CiziText("čččččč", 4), "čččč [zkráceno]");
  EXPECT_EQ(CiziText("😀😀😀😀😀", 4), "😀😀😀😀 [zkráceno]");
  // A flood: the default length, whatever the size of the text.
  const std::string zaplava(400u << 20 >> 4, 'x');  // 25 MB
  const std::string v = CiziText(zaplava);
  EXPECT_EQ(v, std::string(kMaxZnakuCizihoTextu, 'x') + std::string(kZnackaZkraceni));
}

}  // namespace
}  // namespace vendrel
