/*
 * Tests the reading of two list formats. Data lines "record;ICO;rating" become
 * tCreditCheckDataPolozka, and lines holding only an ICO become tCreditCheckZaniklaPolozka, each
 * read alone by Nacti(string_view) and as a whole list from a tPametovyProud. Table tests fix the
 * single-line rules first: trimming, the field count, and number syntax with decimal and
 * hexadecimal forms and a range per field width. The list tests then cover line ends, byte-order
 * marks for UTF-8 and UTF-16 and unmarked windows-1250 text, which lines a list drops, refused
 * control characters, a memory bound, value semantics and where Nacti starts. Random tests compare
 * a list read with single-line reads, so the list's faster path must give identical records.
 */
#include "creditcheck/CreditCheckPolozky.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/Chyba.h"

namespace vendrel {
namespace {

// Reads into a fresh record each time, so no value can carry over from an earlier line.
tCreditCheckDataPolozka Data(std::string_view aRadek) {
  tCreditCheckDataPolozka p;
  p.Nacti(aRadek);
  return p;
}

// Writes the text, rewinds to 0 because reading starts at the current position, reads the list and
// requires that the stream was consumed to its end.
template <class TSeznam>
TSeznam Nacti(std::string_view aText) {
  tPametovyProud proud;
  proud.Write(aText);
  proud.SetPosition(0);
  TSeznam seznam;
  seznam.Nacti(&proud);
  EXPECT_EQ(proud.Position(), proud.Size());
  return seznam;
}

// -1 marks a record number or rating that is empty or not a number; a bad field spoils only
// itself, as "abc;45678901;2" keeps its ICO and rating. A line with fewer than three fields resets
// all three. Fields past the third are ignored. The ICO is trimmed at both ends of blanks and
// control bytes but keeps inner blanks. $7B is hexadecimal 7*16+11 = 123.
TEST(CreditCheckDataPolozka, LineRules) {
  const struct {
    const char* radek;
    tCreditCheckDataPolozka ocekavano;
  } pripady[] = {
      {"123;45678901;2", {123, "45678901", 2}},
      {"123;  00045678 ;2", {123, "00045678", 2}},
      {"123;45678901;", {123, "45678901", -1}},
      {"123;45678901;2;x;y", {123, "45678901", 2}},
      {"123;45678901", {-1, "", -1}},
      {"", {-1, "", -1}},
      {"   \t ", {-1, "", -1}},
      {"0;45678901;2", {0, "45678901", 2}},
      {"-5;45678901;2", {-5, "45678901", 2}},
      {"abc;45678901;2", {-1, "45678901", 2}},
      {"123 ;45678901;2", {-1, "45678901", 2}},      // blank behind the number
      {"  123;45678901;2  ", {123, "45678901", 2}},  // the line is trimmed first
      {"\t123;45678901;2\r", {123, "45678901", 2}},
      {"123;;2", {123, "", 2}},
      {";;", {-1, "", -1}},
      {"$7B;45678901;2", {123, "45678901", 2}},
      {"123;45678901;2 ;x", {123, "45678901", -1}},
      {"123;45678901; 2", {123, "45678901", 2}},  // blanks in front are allowed
      {"123;\t4567 8901\x01;2", {123, "4567 8901", 2}},
      {"123;Žluťoučký;3", {123, "Žluťoučký", 3}},
  };
  // Streaming the line names the failing case.
  for (const auto& p : pripady) {
    const tCreditCheckDataPolozka v = Data(p.radek);
    EXPECT_EQ(v.IdZaznamu, p.ocekavano.IdZaznamu) << p.radek;
    EXPECT_EQ(v.Ico, p.ocekavano.Ico) << p.radek;
    EXPECT_EQ(v.Semafor, p.ocekavano.Semafor) << p.radek;
  }
}

// Each read resets all three fields first: a bad line after a good one, or a one-field line such
// as "5", must leave {-1, "", -1} rather than the earlier values.
TEST(CreditCheckDataPolozka, ReusedRecordIsFullyReset) {
  tCreditCheckDataPolozka p;
  p.Nacti("5;12345678;1");
  p.Nacti("x;;");
  EXPECT_EQ(p, (tCreditCheckDataPolozka{-1, "", -1}));
  p.Nacti("5;12345678;1");
  p.Nacti("5");
  EXPECT_EQ(p, (tCreditCheckDataPolozka{-1, "", -1}));
}

// The number rule, applied to the record number (64 bits) and the rating (32 bits).
TEST(CreditCheckDataPolozka, NumberRule) {
  constexpr auto kMin64 = std::numeric_limits<std::int64_t>::min();
  constexpr auto kMax64 = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin32 = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax32 = std::numeric_limits<std::int32_t>::max();
  // Decimal text must fit the signed range of the field: 2147483648 fits 64 bits but not 32.
  // Hexadecimal after $, 0x or x in any case is an unsigned bit pattern of the field's width, so
  // $FFFFFFFF is -1 as 32 bits and 4294967295 as 64, and $8000000000000000 is kMin64. Leading
  // zeros never count toward the size. A sign may stand before the prefix but not after it, and an
  // empty digit part fails.
  const struct {
    const char* pole;
    std::optional<std::int64_t> jako64;  // nullopt: not a number
    std::optional<std::int32_t> jako32;
  } pripady[] = {
      {"0", 0, 0},
      {"42", 42, 42},
      {"+42", 42, 42},
      {"-42", -42, -42},
      {"0042", 42, 42},
      {"9223372036854775807", kMax64, std::nullopt},
      {"9223372036854775808", std::nullopt, std::nullopt},
      {"-9223372036854775808", kMin64, std::nullopt},
      {"-9223372036854775809", std::nullopt, std::nullopt},
      {"2147483647", 2147483647, kMax32},
      {"2147483648", 2147483648, std::nullopt},
      {"-2147483648", -2147483648LL, kMin32},
      {"99999999999999999999999", std::nullopt, std::nullopt},
      {"$7B", 123, 123},
      {"$7b", 123, 123},
      {"0x7B", 123, 123},
      {"0X7b", 123, 123},
      {"x7B", 123, 123},
      {"X7B", 123, 123},
      {"-$7B", -123, -123},
      {"+0x10", 16, 16},
      {"$0000000000000000007B", 123, 123},
      {"$FFFFFFFF", 4294967295LL, -1},
      {"$80000000", 2147483648LL, kMin32},
      {"$100000000", 4294967296LL, std::nullopt},
      {"$FFFFFFFFFFFFFFFF", -1, std::nullopt},
      {"$8000000000000000", kMin64, std::nullopt},
      {"$10000000000000000", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"+", std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt},
      {"$", std::nullopt, std::nullopt},
      {"0x", std::nullopt, std::nullopt},
      {"x", std::nullopt, std::nullopt},
      {"$-5", std::nullopt, std::nullopt},
      {"0x+5", std::nullopt, std::nullopt},
      {"--5", std::nullopt, std::nullopt},
      {"- 5", std::nullopt, std::nullopt},
      {"5x", std::nullopt, std::nullopt},
      {"1e3", std::nullopt, std::nullopt},
      {"1.0", std::nullopt, std::nullopt},
      {"$G", std::nullopt, std::nullopt},
      {"0$7B", std::nullopt, std::nullopt},
  };
  for (const auto& p : pripady) {
    // Behind the field stands ";" so that trimming the line cannot touch it.
    EXPECT_EQ(Data(std::string(p.pole) + ";I;0").IdZaznamu, p.jako64.value_or(-1)) << p.pole;
    // For the rating a trailing ";" plays the same role, so the field ends inside the line and
    // keeps any blank behind it.
    EXPECT_EQ(Data(std::string("1;I;") + p.pole + ";").Semafor, p.jako32.value_or(-1)) << p.pole;
  }
  EXPECT_EQ(Data("1;I;   -7").Semafor, -7);
  EXPECT_EQ(Data("1;I;\t7;").Semafor, -1);  // only 0x20 counts as a blank
  EXPECT_EQ(Data("1;I;7 ").Semafor, 7);     // the line's own trailing blank is trimmed away
  EXPECT_EQ(Data("1;I;7 ;").Semafor, -1);
}

// Decimal fields of every length, read alone and inside a list, against from_chars.
TEST(CreditCheckDataPolozka, DecimalFieldsOfEveryLength) {
  // Fixed seeds keep the random lines the same in every run.
  std::mt19937_64 nahoda(7);
  // Returns aPocet random decimal digits, leading zeros included.
  auto cislice = [&](int aPocet) {
    std::string s;
    for (int i = 0; i < aPocet; ++i) s += static_cast<char>('0' + nahoda() % 10);
    return s;
  };
  // The expected value is what from_chars gives in the field's own type when it consumes the whole
  // text; anything else becomes -1. For digit-only text that means the value overflowed the type.
  auto ocekavane = [](const std::string& aText, auto aTyp) -> std::int64_t {
    decltype(aTyp) v{};
    const auto [kde, chyba] = std::from_chars(aText.data(), aText.data() + aText.size(), v);
    return chyba == std::errc() && kde == aText.data() + aText.size() ? v : -1;
  };
  std::string text;
  std::vector<tCreditCheckDataPolozka> polozky;
  // Lengths 1 to 21 cross the 19-digit limit of int64 and the 10-digit limit of int32 from both
  // sides.
  for (int delka1 = 1; delka1 <= 21; ++delka1) {
    for (int delka2 = 1; delka2 <= 11; ++delka2) {
      // The four endings are none, a fourth field, an empty fourth field, and a 0xFF byte glued to
      // the rating.
      for (const char* konec : {"", ";x", ";", "\xFF"}) {
        const std::string a = cislice(delka1), b = cislice(delka2);
        // The ICO is 0012345 plus the last digit of delka1, always eight characters.
        const std::string radek = a + ";0012345" + std::to_string(delka1 % 10) + ";" + b + konec;
        const tCreditCheckDataPolozka p = Data(radek);
        EXPECT_EQ(p.IdZaznamu, ocekavane(a, std::int64_t{})) << radek;
        // A 0xFF byte behind the rating makes that field not a number.
        EXPECT_EQ(p.Semafor, std::string_view(konec) == "\xFF" ? -1 : ocekavane(b, std::int32_t{}))
            << radek;
        EXPECT_EQ(p.Ico, "0012345" + std::to_string(delka1 % 10)) << radek;
        // A list keeps a line only when its record number is positive, whatever its ICO or rating.
        if (p.IdZaznamu > 0) polozky.push_back(p);
        text += radek + "\r\n";
      }
    }
  }
  const auto seznam = Nacti<tCreditCheckDataPolozky>(text);
  ASSERT_EQ(seznam.Count(), polozky.size());
  // The list holds its records in the order of their lines.
  for (std::size_t i = 0; i < polozky.size(); ++i) EXPECT_EQ(seznam[i], polozky[i]) << i;
}

// An ICO-only line is trimmed at both ends of blanks, tabs and CR, and is otherwise kept whole,
// semicolons and inner blanks included.
TEST(CreditCheckZaniklaPolozka, WholeLineTrimmed) {
  const struct {
    const char* radek;
    const char* ico;
  } pripady[] = {
      {"  45678901  ", "45678901"},
      {"45678901;x", "45678901;x"},
      {" \t\r ", ""},
      {"", ""},
      {"a b", "a b"},
  };
  for (const auto& p : pripady) {
    tCreditCheckZaniklaPolozka z;
    z.Nacti(p.radek);
    EXPECT_EQ(z.Ico, p.ico) << p.radek;
  }
}

// ---- lists ----

template <class TSeznam>
std::vector<std::string> Ica(const TSeznam& aSeznam) {
  // The ICO is the one field that every list kind has, so the list tests compare ICOs in list
  // order.
  std::vector<std::string> v;
  for (const auto& p : aSeznam) v.emplace_back(p.Ico);
  return v;
}

using tIca = std::vector<std::string>;

// Prepends FE FF for big-endian or FF FE for little-endian, then writes each code unit as two
// bytes in that order; '1' gives 00 31 or 31 00.
std::string Utf16(std::u16string_view aText, bool aBigEndian) {
  std::string s = aBigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t c : aText) {
    const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
    s += aBigEndian ? hi : lo;
    s += aBigEndian ? lo : hi;
  }
  return s;
}

// CRLF, LF and a lone CR each end one line, and empty lines are skipped. Lines whose record number
// is not positive or not a number, and lines with fewer than three fields, are dropped. A bad
// rating or an empty ICO keeps the line. Order and duplicates are kept. After a UTF-8 mark each
// invalid byte becomes U+FFFD, as does an undefined windows-1250 byte.
TEST(CreditCheckDataPolozky, LinesAndItemConditions) {
  const struct {
    const char* nazev;
    std::string text;
    tIca ica;
  } pripady[] = {
      {"crlf", "1;A;0\r\n2;B;1\r\n", {"A", "B"}},
      {"lf, last line without end", "1;A;0\n2;B;1", {"A", "B"}},
      {"lone cr", "1;A;0\r2;B;1\r", {"A", "B"}},
      {"mixed", "1;A;0\r\n2;B;1\n3;C;2\r4;D;3", {"A", "B", "C", "D"}},
      {"empty lines", "\r\n\r\n1;A;0\n\n\r\r2;B;1\r\n\r\n", {"A", "B"}},
      {"skipped lines", "0;A;1\n-5;B;1\nabc;C;1\n6;D\n7 ;E;1\n8;F;x\n9;;1\n", {"F", ""}},
      {"order and duplicates kept", "3;C;0\n1;A;0\n3;C;0\n", {"C", "A", "C"}},
      {"utf-8 mark",
       "\xEF\xBB\xBF"
       "1;Žluť;0\n2;B;0",
       {"Žluť", "B"}},
      {"utf-8 mark, invalid bytes",
       "\xEF\xBB\xBF"
       "1;a\xFF\xC3;0",
       {"a\uFFFD\uFFFD"}},
      {"windows-1250",
       "1;\x8Elu\x9D;0\r\n2;\xE8"
       ";1",
       {"Žluť", "č"}},
      {"windows-1250, undefined byte", "1;a\x98;0", {"a\uFFFD"}},
      {"utf-16 le", Utf16(u"1;Žluť;0\r\n2;B;1", false), {"Žluť", "B"}},
      {"utf-16 be", Utf16(u"1;Žluť;0\r\n2;B;1", true), {"Žluť", "B"}},
      {"mark only", "\xEF\xBB\xBF", {}},
      {"empty", "", {}},
  };
  for (const auto& p : pripady) {
    EXPECT_EQ(Ica(Nacti<tCreditCheckDataPolozky>(p.text)), p.ica) << p.nazev;
  }
  // Checks whole records, not only ICOs: after a UTF-8 mark, a rating of "y" gives -1 while its
  // line is still kept.
  const auto seznam = Nacti<tCreditCheckDataPolozky>(
      "\xEF\xBB\xBF"
      "7;00012345;4\n8;x;y");
  ASSERT_EQ(seznam.Count(), 2u);
  EXPECT_EQ(seznam[0], (tCreditCheckDataPolozka{7, "00012345", 4}));
  EXPECT_EQ(seznam[1], (tCreditCheckDataPolozka{8, "x", -1}));
}

// Within a list, where 32 bytes follow a line's start, the usual line is read from them at
// once; every line must still read as it does alone, whatever its line end.
TEST(CreditCheckDataPolozky, LinesInAListReadAsAlone) {
  std::vector<std::string> radky = {
      // the fields at their limits there: 8 and 9 digits of record number and rating, an ICO
      // of 0, 11 and 12 digits, the longest such line
      "12345678;12345678901;12345678", "123456789;1;1", "1;;1", "1;123456789012;1", "1;1;123456789",
      "00000000;0;00000000", "0;1;1", "1;0;0",
      // a foreign byte in a field, a fourth field, blanks, signs, hexadecimal numbers
      "1a;1;1", "1;1a;1", "1;1;1a", "1;1;1;", "1;1;1;2", "1;;;1", ";1;1", "1;1;", "1;1", "+1;1;1",
      "-1;1;1", " 1;1;1", "1; 1 ;1", "1;1; 1", "1;1;1 ", "1;1\t2;1", "0x1F;1;$1F"};
  // Lines of digit fields, now and then with a byte put in or replaced.
  std::mt19937 nahoda(11);
  // 5000 lines of three fields with 0 to 12 digits each. About a third of them get a blank, ';',
  // 'x', a tab or '-' either replacing a byte or inserted.
  for (int i = 0; i < 5000; ++i) {
    std::string r;
    for (int pole = 0; pole < 3; ++pole) {
      if (pole > 0) r += ';';
      for (auto n = nahoda() % 13; n > 0; --n) r += static_cast<char>('0' + nahoda() % 10);
    }
    if (nahoda() % 3 == 0) {
      const char cizi = " ;x\t-"[nahoda() % 5];
      // kde may equal r.size(), so an insertion can land at the very end, while a replacement
      // stays inside the line.
      const std::size_t kde = nahoda() % (r.size() + 1);
      if (nahoda() % 2 == 0 && kde < r.size()) {
        r[kde] = cizi;
      } else {
        r.insert(kde, 1, cizi);
      }
    }
    radky.push_back(r);
  }
  std::string text;
  std::vector<tCreditCheckDataPolozka> ocekavano;
  for (std::size_t i = 0; i < radky.size(); ++i) {
    // Line ends rotate with the index; "\n\r" adds an empty line, which the list skips.
    text += radky[i] + std::array{"\r\n", "\n", "\r", "\n\r"}[i % 4];
    const tCreditCheckDataPolozka p = Data(radky[i]);
    // A tab left in the ICO after trimming is an inner control character, which refuses the line
    // in a list, so the expectation drops it as well.
    if (p.IdZaznamu > 0 && std::string_view(p.Ico).find('\t') == std::string_view::npos) {
      ocekavano.push_back(p);
    }
  }
  text += std::string(32, '\n');  // the last lines too within a whole window
  const auto seznam = Nacti<tCreditCheckDataPolozky>(text);
  ASSERT_EQ(seznam.Count(), ocekavano.size());
  for (std::size_t i = 0; i < ocekavano.size(); ++i) EXPECT_EQ(seznam[i], ocekavano[i]) << i;
}

// Lines are trimmed and kept whole, blank or whitespace-only lines are dropped, and the same
// encoding rules apply.
TEST(CreditCheckZaniklePolozky, LinesAndItemConditions) {
  const struct {
    const char* nazev;
    std::string text;
    tIca ica;
  } pripady[] = {
      {"trimmed, semicolons kept", "  45678901  \r\n45678901;x\r\n", {"45678901", "45678901;x"}},
      {"blank lines skipped", "\n   \n\t\r\n1\r2", {"1", "2"}},
      {"windows-1250",
       "\xC8"
       "ad",
       {"Čad"}},
      {"utf-16 le", Utf16(u" 1 \n2", false), {"1", "2"}},
      {"empty", "", {}},
  };
  for (const auto& p : pripady) {
    EXPECT_EQ(Ica(Nacti<tCreditCheckZaniklePolozky>(p.text)), p.ica) << p.nazev;
  }
}

// A control character inside an ICO (the ends are trimmed) refuses the line alone.
TEST(CreditCheckPolozky, IcoWithControlCharactersIsRefused) {
  // The explicit length, 19 here and 14 below, keeps the embedded NUL and the bytes after it,
  // which a plain char* constructor would cut off. Only the line with the control character is
  // lost, and the next line is still read. Control bytes at the ends of an ICO are trimmed and
  // accepted. A UTF-8 C1 control or a line separator refuses the line. A windows-1250 0x85 is a
  // printable character and is kept.
  const struct {
    const char* nazev;
    std::string text;
    tIca ica;
  } pripady[] = {
      {"nul",
       std::string("1;1234\0"
                   "5678;2\n2;B;0",
                   19),
       {"B"}},
      {"escape, tab, del", "1;12\x1B[2J34;2\n2;12\t34;1\n3;12\x7F;0\n4;B;0", {"B"}},
      {"usual line, control character at the ends only", "1;\t12345678\x01;2\n", {"12345678"}},
      {"general line",
       "  1;12\x02"
       "34;2;x\n0x2;C;y",
       {"C"}},
      {"utf-8: C1 control and line separator",
       "\xEF\xBB\xBF"
       "1;12\u008534;2\n2;1\u2028;1\n3;Č;1",
       {"Č"}},
      {"windows-1250 0x85 is an ellipsis", "1;12\x85;2", {"12\u2026"}},
      {"utf-16", Utf16(u"1;1\u00012;0\r\n2;B;1", false), {"B"}},
  };
  for (const auto& p : pripady) {
    EXPECT_EQ(Ica(Nacti<tCreditCheckDataPolozky>(p.text)), p.ica) << p.nazev;
  }
  EXPECT_EQ(Ica(Nacti<tCreditCheckZaniklePolozky>(std::string("12\0"
                                                              "34\n 5\x1B"
                                                              "6\n78\n",
                                                              14))),
            tIca({"78"}));
}

// The peak resident memory of this process, in KB (0 where /proc does not tell).
long SpickaKB() {
  // Parses the number after "VmHWM:"; stol skips the blanks and stops before the unit.
  std::ifstream status("/proc/self/status");
  for (std::string radek; std::getline(status, radek);) {
    // rfind with position 0 matches only at the start, so this is a prefix test.
    if (radek.rfind("VmHWM:", 0) == 0) return std::stol(radek.substr(6));
  }
  return 0;
}

// Short lines turn into records many times their size (two-byte lines: 16 times): the records
// are counted against the bound of an unpacked list, so text and list stay within twice it.
TEST(CreditCheckPolozky, ItemMemoryIsBoundedByTheUnpackedLimit) {
  // 8 MiB is 8388608 B, the number that the expected message names.
  constexpr std::uint64_t kMaxB = std::uint64_t{8} << 20;
  const std::string zprava =
      "Položky seznamu by zabraly více než 8388608 B paměti (MaxUnpackedMB).";
  // Returns the error text, or the item count when nothing was thrown, so a missing error shows
  // how far reading got.
  const auto chyba = [](auto aSeznam, const std::string& aText) {
    tPametovyProud proud;
    proud.Write(aText);
    proud.SetPosition(0);
    try {
      aSeznam.Nacti(&proud, kMaxB);
    } catch (const tChyba& e) {
      return std::string(e.what());
    }
    return "(no error), " + std::to_string(aSeznam.Count()) + " items";
  };
  std::string dvaBajty;
  for (int i = 0; i < 4 << 20; ++i) dvaBajty += "x\n";  // 8 MiB, 4 Mi lines
  std::string aktivni;
  // Record 1 with an empty ICO is kept, so every one of the 2 Mi four-byte lines becomes a record.
  for (int i = 0; i < 2 << 20; ++i) aktivni += "1;;\n";  // 8 MiB
  std::string dlouhaIca;
  // 8 Ki lines with a 1000-byte ICO each are about 8 MiB of ICO text alone, before the records
  // around it.
  for (int i = 0; i < 8 << 10; ++i) dlouhaIca += "1;" + std::string(1000, 'I') + ";2\n";
  const long pred = SpickaKB();
  EXPECT_EQ(chyba(tCreditCheckZaniklePolozky(), dvaBajty), zprava);
  EXPECT_EQ(chyba(tCreditCheckDataPolozky(), aktivni), zprava);
  EXPECT_EQ(chyba(tCreditCheckDataPolozky(), dlouhaIca), zprava);
  // A UTF-16 mark, one line and 6 MiB of 'x' bytes must still hit the bound, although the raw text
  // stays below 8 MiB.
  EXPECT_EQ(chyba(tCreditCheckZaniklePolozky(), Utf16(u"1\n", false) + std::string(6 << 20, 'x')),
            zprava);
  // Peak memory is printed for a person to inspect and is not asserted.
  std::cout << "peak resident memory: " << pred << " KB before the lists, " << SpickaKB()
            << " KB after\n";
  // A usual list far below the bound is read whole.
  std::string bezny;
  // Every line has a positive record number, so all 10000 are kept.
  for (int i = 1; i <= 10000; ++i) bezny += std::to_string(i) + ";12345678;2\r\n";
  EXPECT_EQ(chyba(tCreditCheckDataPolozky(), bezny), "(no error), 10000 items");
}

// Lists are values: Add grows the storage, also with a record of the list itself, and a copy
// keeps its records (long ICOs in heap blocks of their own) when the original changes.
TEST(CreditCheckPolozky, ListsAreValues) {
  const tCreditCheckDataPolozka dlouha{7, "an ICO longer than in place", 2};
  tCreditCheckDataPolozky a;
  a.Add(dlouha);
  // Add(a[0]) passes a reference into a's own storage while Add may grow it; the list ends up with
  // 1 + 40 = 41 records.
  for (int i = 0; i < 40; ++i) a.Add(a[0]);
  tCreditCheckDataPolozky b = a;
  tCreditCheckDataPolozky c;
  c = b;
  a.Clear();
  a.Add({8, "x", 1});
  // After the copy construction and the copy assignment, a is cleared and moved into b, and c must
  // still hold its own 41 copies.
  b = std::move(a);
  ASSERT_EQ(c.Count(), 41u);
  for (const auto& p : c) EXPECT_EQ(p, dlouha);
  ASSERT_EQ(b.Count(), 1u);
  EXPECT_EQ(b[0], (tCreditCheckDataPolozka{8, "x", 1}));
}

TEST(CreditCheckPolozky, NactiReplacesReadsFromThePositionAndIgnoresNoStream) {
  tPametovyProud proud;
  proud.Write("1;A;0\n2;B;0\n");
  tCreditCheckDataPolozky data;
  proud.SetPosition(0);
  data.Nacti(&proud);
  // "1;A;0\n" is six bytes, so position 6 is the start of the second line, and the list is
  // replaced by that line alone.
  proud.SetPosition(6);  // from the second line on
  data.Nacti(&proud);
  EXPECT_EQ(Ica(data), tIca({"B"}));
  data.Nacti(nullptr);
  EXPECT_EQ(Ica(data), tIca({"B"}));
  // The previous read left the position at the end, so the list is emptied, not kept.
  data.Nacti(&proud);  // at the end: nothing left to read
  EXPECT_EQ(data.Count(), 0u);

  tCreditCheckZaniklePolozky zanik;
  zanik.Add({"X"});
  zanik.Nacti(nullptr);
  EXPECT_EQ(Ica(zanik), tIca({"X"}));
  proud.SetPosition(0);
  zanik.Nacti(&proud);
  // The ICO-only list takes whole data lines, semicolons included.
  EXPECT_EQ(Ica(zanik), tIca({"1;A;0", "2;B;0"}));
  zanik.Clear();
  EXPECT_EQ(zanik.Count(), 0u);
}

}  // namespace
}  // namespace vendrel
