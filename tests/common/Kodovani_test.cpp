#include "common/Kodovani.h"

#include <gtest/gtest.h>

#include "common/Utf8.h"

namespace vendrel {
namespace {

TEST(Kodovani, Cp1250RoundTripAndReplacement) {
  EXPECT_EQ(Utf8NaCp1250("čřž"), "\xE8\xF8\x9E");
  EXPECT_EQ(Cp1250NaUtf8("\xE8\xF8\x9E"), "čřž");
  EXPECT_EQ(Utf8NaCp1250("a€b"),
            "a\x80"
            "b");
  EXPECT_EQ(Utf8NaCp1250("a日b"), "a?b");  // not in the code page
  EXPECT_EQ(Utf8NaCp1250("a\xFF"
                         "b"),
            "a?b");  // not UTF-8 at all
  EXPECT_EQ(Utf8NaCp1250("a😀b"), "a?b");
  EXPECT_EQ(Cp1250NaUtf8("a\x98"
                         "b"),
            "a\uFFFD"
            "b");  // undefined in Windows-1250
}

// A byte that starts no valid character costs only itself, whatever length it announces:
// the text after it survives, in both directions and in the repair.
TEST(Kodovani, StrayLeadByteTakesOnlyItself) {
  const struct {
    const char* Vstup;
    const char* Cp1250;
  } pripady[] = {
      {"a\xE8"
       "abc",
       "a?abc"},  // announces three bytes
      {"a\xF0"
       "abcd",
       "a?abcd"},  // announces four
      {"a\xC4"
       "bc",
       "a?bc"},  // announces two
      {"a\xE8\x80"
       "bc",
       "a??bc"},      // cut off after one continuation byte
      {"\xE8", "?"},  // at the very end
      {"č\xE8"
       "č",
       "\xE8?\xE8"},  // between characters that convert
  };
  for (const auto& p : pripady) {
    EXPECT_EQ(Utf8NaCp1250(p.Vstup), p.Cp1250) << p.Vstup;
  }
  EXPECT_EQ(OpravUtf8("a\xE8"
                      "abc"),
            "a\uFFFD"
            "abc");
  // Windows-1250 has no multi-byte sequences: 0xE8 is č and the rest follows it.
  EXPECT_EQ(Cp1250NaUtf8("a\xE8"
                         "abc"),
            "ačabc");
}

TEST(Kodovani, Utf16) {
  EXPECT_EQ(Utf16NaUtf8(std::string("A\0\x0D\x01", 4), false), "Ač");
  EXPECT_EQ(Utf16NaUtf8(std::string("\0A\x01\x0D", 4), true), "Ač");
  EXPECT_EQ(Utf16NaUtf8(std::string("\x3D\xD8\x00\xDE", 4), false), "😀");
  EXPECT_EQ(DelkaUtf16("ač😀"), 4u);
}

TEST(Kodovani, AsciiHelpers) {
  EXPECT_EQ(VelkaAscii("cz-é"), "CZ-é");
  EXPECT_TRUE(StejneBezVelikostiAscii("CreditCheck", "CREDITCHECK"));
  EXPECT_FALSE(StejneBezVelikostiAscii("DATA", "DAT"));
  EXPECT_EQ(OrizniRidici(" \t\r\nx y\x01 "), "x y");
}

}  // namespace
}  // namespace vendrel
