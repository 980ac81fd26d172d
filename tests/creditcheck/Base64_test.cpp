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

TEST(Base64, PartsDecodeAsOneSequence) {
  const std::string text = "TW=Fu\r\nIGlz!IGEg=bWFu\nLg";  // "=" and breaks at odd places
  const std::string celek = DekodujBase64(text);
  ASSERT_EQ(celek, "Man is a man.");
  for (std::size_t rez = 0; rez <= text.size(); ++rez) {
    tBase64Dekoder dekoder;
    std::string out = "x";  // appended to, not replaced
    dekoder.Pridej(std::string_view(text).substr(0, rez), out);
    dekoder.Pridej(std::string_view(text).substr(rez), out);
    EXPECT_EQ(out, "x" + celek) << "cut at " << rez;
  }
  tBase64Dekoder poBajtu;
  std::string out;
  for (char c : text) poBajtu.Pridej(std::string_view(&c, 1), out);
  EXPECT_EQ(out, celek);
}

TEST(Base64, CleanRunAtTheStart) {
  // The run is what stands for itself in XML text: the alphabet, "=" and blanks.
  struct tBeh {
    std::string vstup;
    std::size_t delka;
    std::string bajty;
    std::size_t lf;
  };
  const tBeh behy[] = {
      {"", 0, "", 0},
      {"TWFu", 4, "Man", 0},
      {"TW\r\nFu\nIGlz==\t <X/>", 15, "Man is", 2},
      {"TWFu&amp;", 4, "Man", 0},
      {"TWFu\xC3\xA9TWFu", 4, "Man", 0},
      {std::string("TWFu\0TWFu", 9), 4, "Man", 0},
      {"TWFu]]>", 4, "Man", 0},
      {"TWFu\rTWFu!", 9, "ManMan", 0},
      {"-TWFu", 0, "", 0},
  };
  for (const auto& b : behy) {
    tBase64Dekoder dekoder;
    std::string out = "x";
    std::size_t lf = 1;
    EXPECT_EQ(dekoder.PridejCistyZacatek(b.vstup, out, lf), b.delka) << b.vstup;
    EXPECT_EQ(out, "x" + b.bajty) << b.vstup;
    EXPECT_EQ(lf, 1 + b.lf) << b.vstup;
    EXPECT_EQ(DelkaCistehoZacatku(b.vstup), b.delka) << b.vstup;
    // The run and the rest decode as the whole would.
    dekoder.Pridej(std::string_view(b.vstup).substr(b.delka), out);
    EXPECT_EQ(out, "x" + DekodujBase64(b.vstup)) << b.vstup;
  }
}

}  // namespace
}  // namespace vendrel
