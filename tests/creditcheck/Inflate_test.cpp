/*
 * Tests RozbalZlib and tZlibRozbalovac, which inflate zlib-wrapped data into a tPametovyProud at
 * its current position. Covered are whole streams at several levels, output of several pieces,
 * input split at any point, and ignored bytes after the stream's end. Each failure must give a
 * zlib-style message and leave the destination's data and position as they were. A limit on the
 * unpacked size must stop a bomb early. Deflate from the fixture builds inputs with a chosen
 * window bits value, level and dictionary.
 */
#include "creditcheck/Inflate.h"

#include <gtest/gtest.h>

#include <string>

#include "common/Chyba.h"
#include "tests/creditcheck/PayloadFixture.h"

namespace vendrel {
namespace {

using test::Deflate;

// All bits set, the largest uint64, so no real output reaches it.
constexpr std::uint64_t kBezLimitu = ~std::uint64_t{0};

// A text that compresses well but still needs more than one 1 MiB output piece.
std::string VelkyText() {
  // Lines are added until the text holds at least 1,200,000 bytes, which is more than 1,048,576,
  // so the output spans two pieces.
  std::string s;
  for (int i = 1; s.size() < 1'200'000; ++i)
    s += std::to_string(i) + ";0" + std::to_string(i % 97) + ";3\r\n";
  return s;
}

// A fresh destination must end with its position at its size, which shows the output was written
// from 0 and not rewound.
std::string Rozbal(std::string_view aZlib, std::uint64_t aLimit = kBezLimitu) {
  tPametovyProud cil;
  RozbalZlib(aZlib, aLimit, cil);
  EXPECT_EQ(cil.Position(), cil.Size());
  return std::string(cil.Data());
}

TEST(Inflate, WholeStreamsOfEveryLevel) {
  const std::string text = VelkyText();
  // Level 0 stores the data uncompressed, which exercises a different block type.
  for (int uroven : {0, 1, 6, 9}) {
    EXPECT_EQ(Rozbal(Deflate(text, 15, uroven)), text) << "level " << uroven;
  }
  EXPECT_EQ(Rozbal(Deflate("")), "");
  // No input at all yields empty output without error, unlike a single header byte.
  EXPECT_EQ(Rozbal(""), "");  // no compressed bytes at all
}

TEST(Inflate, ResultGrowsPastTheFirstBlock) {
  std::string text;
  for (int i = 0; text.size() < 9'000'000; ++i) text += static_cast<char>('a' + i % 23 + i / 7 % 3);
  const std::string zlib = Deflate(text, 15, 1);
  EXPECT_EQ(Rozbal(zlib), text);
  // A limit equal to the output size passes, and one byte less throws.
  EXPECT_EQ(Rozbal(zlib, text.size()), text);
  EXPECT_THROW(Rozbal(zlib, text.size() - 1), tChyba);
}

TEST(Inflate, PartsInflateAsOneStream) {
  const std::string text = VelkyText();
  const std::string zlib = Deflate(text) + "tail";
  // The cuts fall at 0, 1 and 2 (inside the two-byte header), at a third, 5 bytes before the end
  // and at the end, with "tail" after the stream in every case.
  for (std::size_t rez : {std::size_t{0}, std::size_t{1}, std::size_t{2}, zlib.size() / 3,
                          zlib.size() - 5, zlib.size()}) {
    tZlibRozbalovac rozbalovac(kBezLimitu);
    rozbalovac.Pridej(std::string_view(zlib).substr(0, rez));
    rozbalovac.Pridej(std::string_view(zlib).substr(rez));
    rozbalovac.Pridej("more bytes after the end");
    tPametovyProud cil;
    rozbalovac.Dokonci(cil);
    EXPECT_EQ(cil.Data(), text) << "cut at " << rez;
  }
  tZlibRozbalovac poBajtu(kBezLimitu);
  const std::string maly = Deflate("a short text");
  // Feeding one byte at a time must give the same result as feeding the whole stream.
  for (char c : maly) poBajtu.Pridej(std::string_view(&c, 1));
  tPametovyProud cil;
  poBajtu.Dokonci(cil);
  EXPECT_EQ(cil.Data(), "a short text");
}

TEST(Inflate, BytesAfterTheStreamAreIgnored) {
  EXPECT_EQ(Rozbal(Deflate("abc") + "garbage after the end"), "abc");
}

// The output overwrites "234" from position 2, keeps the rest, and leaves the position just after
// the written text.
TEST(Inflate, WritesAtThePositionAndKeepsTheRest) {
  tPametovyProud cil;
  cil.Write("0123456789");
  cil.SetPosition(2);
  RozbalZlib(Deflate("abc"), kBezLimitu, cil);
  EXPECT_EQ(cil.Data(), "01abc56789");
  EXPECT_EQ(cil.Position(), 5);
}

// ---- failures: each one leaves the destination untouched ----

struct tChybnyPripad {
  const char* nazev;
  std::string zlib;
  const char* zprava;
};

TEST(Inflate, CorruptStreamsFailAndWriteNothing) {
  const std::string text = VelkyText();
  const std::string dobry = Deflate(text);
  // Flipping the last byte spoils the Adler-32 check value, and the XOR in the middle spoils the
  // deflate data.
  std::string spatnyAdler = dobry;
  spatnyAdler.back() ^= 1;
  std::string spatnaData = dobry;
  spatnaData[dobry.size() / 2] ^= 0x55;
  const tChybnyPripad pripady[] = {
      {"gzip", Deflate(text, 31), "data error"},
      {"raw deflate", Deflate(text, -15), "data error"},
      {"wrong check value", spatnyAdler, "data error"},
      {"invalid deflate data", spatnaData, "data error"},
      {"window larger than 32K", "\x88\x98" + dobry.substr(2), "data error"},
      {"cut in the middle", dobry.substr(0, dobry.size() / 2), "unexpected end of compressed data"},
      {"cut before the check value", dobry.substr(0, dobry.size() - 2),
       "unexpected end of compressed data"},
      {"header only", dobry.substr(0, 2), "unexpected end of compressed data"},
      {"one byte", dobry.substr(0, 1), "unexpected end of compressed data"},
      {"preset dictionary", Deflate("abcabc", 15, 6, "abc"),
       "compressed data need a preset dictionary"},
  };
  for (const auto& p : pripady) {
    tPametovyProud cil;
    // Each failure must keep "keep" and position 1, so output reaches the destination only after
    // the whole stream has succeeded.
    cil.Write("keep");
    cil.SetPosition(1);
    try {
      RozbalZlib(p.zlib, kBezLimitu, cil);
      ADD_FAILURE() << p.nazev << ": no error";
    } catch (const tChyba& e) {
      EXPECT_STREQ(e.what(), p.zprava) << p.nazev;
    }
    EXPECT_EQ(cil.Data(), "keep") << p.nazev;
    EXPECT_EQ(cil.Position(), 1) << p.nazev;
  }
}

TEST(Inflate, LimitOfTheUnpackedSize) {
  const std::string text(5000, 'x');
  const std::string zlib = Deflate(text);
  EXPECT_EQ(Rozbal(zlib, 5000), text);  // exactly at the limit
  tPametovyProud cil;
  try {
    RozbalZlib(zlib, 4999, cil);
    ADD_FAILURE() << "no error";
  } catch (const tChyba& e) {
    EXPECT_STREQ(e.what(), "uncompressed data exceed the limit of 4999 bytes");
  }
  // A failure over the limit writes nothing.
  EXPECT_EQ(cil.Size(), 0);
  // Limit 0 fails for any non-empty output but passes an empty one.
  EXPECT_THROW(RozbalZlib(Deflate("a"), 0, cil), tChyba);
  EXPECT_EQ(Rozbal(Deflate(""), 0), "");
}

TEST(Inflate, BombEndsAtTheLimit) {
  // 32 MiB of zeros deflate to about 32 KB; a 1 MiB limit stops it after the first piece.
  z_stream s{};
  // The raw zlib API feeds 32 chunks of 1 MiB, asking Z_FINISH only for the last; the 1 MiB output
  // buffer is enough for the result.
  ASSERT_EQ(deflateInit(&s, 9), Z_OK);
  std::string zlib(1 << 20, '\0');
  const std::string nuly(1 << 20, '\0');
  s.next_out = reinterpret_cast<Bytef*>(zlib.data());
  s.avail_out = static_cast<uInt>(zlib.size());
  for (int i = 0; i < 32; ++i) {
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(nuly.data()));
    s.avail_in = static_cast<uInt>(nuly.size());
    ASSERT_EQ(deflate(&s, i == 31 ? Z_FINISH : Z_NO_FLUSH), i == 31 ? Z_STREAM_END : Z_OK);
  }
  zlib.resize(s.total_out);
  deflateEnd(&s);

  tPametovyProud cil;
  // The 1 MiB limit is far below the 32 MiB of zeros, and the destination must stay empty.
  EXPECT_THROW(RozbalZlib(zlib, 1 << 20, cil), tChyba);
  EXPECT_EQ(cil.Size(), 0);
}

}  // namespace
}  // namespace vendrel
