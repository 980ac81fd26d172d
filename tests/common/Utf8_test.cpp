#include "common/Utf8.h"

#include <gtest/gtest.h>

namespace vendrel {
namespace {

TEST(Utf8, InvalidBytesBecomeReplacementCharacters) {
  const struct {
    const char* vstup;
    const char* ocekavano;
  } pripady[] = {
      {"", ""},
      {"abc", "abc"},
      {"čš😀\u07FF\uFFFD", "čš😀\u07FF\uFFFD"},  // valid sequences of every length stay
      {"a\x80"
       "b",
       "a\uFFFD"
       "b"},                                             // stray continuation byte
      {"\xC0\xAF", "\uFFFD\uFFFD"},                      // overlong "/"
      {"\xE0\x80\xAF", "\uFFFD\uFFFD\uFFFD"},            // overlong, three bytes
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},            // surrogate
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"x\xC4", "x\uFFFD"},                              // cut off at the end
      {"\xE2\x82x", "\uFFFD\uFFFDx"},                    // cut off before an ASCII byte
      {"\xFF\xFE", "\uFFFD\uFFFD"},
  };
  for (const auto& p : pripady) EXPECT_EQ(OpravUtf8(p.vstup), p.ocekavano) << p.vstup;
}

}  // namespace
}  // namespace vendrel

namespace vendrel {
namespace {

TEST(Utf8, ValidityAgreesWithRepair) {
  const char* texty[] = {"",         "abc",          "čřž",   "😀",
                         "\xC0\xAF", "\xED\xA0\x80", "a\xE8", "\xF4\x90\x80\x80"};
  for (const char* t : texty) EXPECT_EQ(JePlatneUtf8(t), OpravUtf8(t) == t) << t;
}

}  // namespace
}  // namespace vendrel
