#include "creditcheck/Base64.h"

#include <gtest/gtest.h>

#include <string>

namespace vendrel {
namespace {

struct tPripad {
  const char* vstup;
  std::string ocekavano;
};

TEST(Base64, DecodesLeniently) {
  const tPripad pripady[] = {
      {"", ""},
      {"TWFu", "Man"},
      {"TWE=", "Ma"},
      {"TQ==", "M"},
      {"TWE", "Ma"},  // padding missing
      {"TQ", "M"},
      {"T", ""},            // six bits make no byte
      {"TW\r\nFu", "Man"},  // line breaks skipped
      {" T W F u ", "Man"},
      {"TQ==TWFu", "M\x04\xD6\x16"},  // "=" skipped, sequence continues
      {"!!!-_.,", ""},                // nothing of the alphabet
      {"+/+/", "\xFB\xFF\xBF"},
      {"TW\xC3\xA9"
       "Fu",
       "Man"},  // bytes of a UTF-8 character are skipped too
  };
  for (const auto& p : pripady) {
    EXPECT_EQ(DekodujBase64(p.vstup), p.ocekavano) << p.vstup;
  }
}

TEST(Base64, RoundTripWithAndWithoutLineBreaks) {
  std::string bajty;
  for (int i = 0; i < 1000; ++i) bajty += static_cast<char>(i * 7 + i / 13);
  for (std::size_t n :
       {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{999}, std::size_t{1000}}) {
    const std::string kus = bajty.substr(0, n);
    EXPECT_EQ(DekodujBase64(KodujBase64(kus)), kus);
    EXPECT_EQ(DekodujBase64(KodujBase64(kus, 76)), kus);
  }
  EXPECT_EQ(KodujBase64("Ma"), "TWE=");
  EXPECT_EQ(KodujBase64(std::string(60, 'a'), 76).find("\r\n"), 76u);
}

TEST(Base64, AppendsToExistingBytes) {
  std::string cil = "x";
  DekodujBase64("TWFu", cil);
  EXPECT_EQ(cil, "xMan");
}

}  // namespace
}  // namespace vendrel
