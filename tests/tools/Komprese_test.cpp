/*
 * Checks the simulator's compression helpers against separate decoders from SimKlient. Base64
 * output is compared with fixed vectors and decoded back with test::DekodujBase64. zlib output,
 * both ordinary text and the zero-filled bomb, is inflated by test::Rozbal, which reports whether
 * the stream ended, whether the data was bad, and the total size, while keeping only a bounded
 * prefix.
 */
#include "tools/sim/Komprese.h"

#include <gtest/gtest.h>

#include "SimKlient.h"
#include "tools/sim/Base64.h"

namespace vendrel::sim {
namespace {

TEST(KodujBase64, MatchesTheStandardVectors) {
  const std::pair<std::string, std::string> pripady[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xff\xfe\x00", 3), "//4A"},
  };
  for (const auto& [vstup, vystup] : pripady) EXPECT_EQ(KodujBase64(vstup), vystup);
}

TEST(KodujBase64, BreaksLinesAfter76Characters) {
  // 300 bytes are 100 groups of three, so the output is 400 characters with no padding. At 76 per
  // line that makes five full lines and 20 characters left over.
  const std::string data(300, 'x');  // 400 characters of Base64
  const std::string text = KodujBase64(data);
  std::size_t zacatek = 0;
  std::vector<std::size_t> delky;
  for (std::size_t p; (p = text.find("\r\n", zacatek)) != std::string::npos; zacatek = p + 2) {
    delky.push_back(p - zacatek);
  }
  delky.push_back(text.size() - zacatek);
  EXPECT_EQ(delky, (std::vector<std::size_t>{76, 76, 76, 76, 76, 20}));
  EXPECT_EQ(test::DekodujBase64(text), data);
}

TEST(Zkomprimuj, GivesAZlibStreamOfTheText) {
  const std::string text = "123;45678901;2\r\n124;00012345;0\r\n";
  const std::string z = Zkomprimuj(text);
  ASSERT_GE(z.size(), 6u);
  EXPECT_EQ(z[0], '\x78');  // zlib header, not gzip or raw deflate
  const auto r = test::Rozbal(z);
  EXPECT_TRUE(r.Konec);
  EXPECT_EQ(r.Data, text);
}

TEST(GenerujBombu, InflatesToExactlyTheRequestedZeros) {
  constexpr std::uint64_t kMiB = 1 << 20;
  for (std::uint64_t velikost :
       {std::uint64_t{0}, std::uint64_t{1}, kMiB - 1, kMiB, 3 * kMiB + 17}) {
    const std::string bomba = GenerujBombu(velikost);
    // Keeping only 4096 bytes bounds memory, while Celkem still counts every inflated byte. The
    // zero check therefore covers just the kept prefix.
    const auto r = test::Rozbal(bomba, 4096);
    EXPECT_TRUE(r.Konec) << velikost;  // complete and its Adler-32 matches
    EXPECT_FALSE(r.ChybaDat) << velikost;
    EXPECT_EQ(r.Celkem, velikost);
    EXPECT_EQ(r.Data.find_first_not_of('\0'), std::string::npos);
  }
}

TEST(GenerujBombu, StaysSmallForItsSize) {
  const std::string bomba = GenerujBombu(std::uint64_t{256} << 20);
  EXPECT_LT(bomba.size(), 300u * 1024);  // deflate's limit is about 1:1032
  // A limit of 0 keeps no data, so the 256 MiB output is only counted.
  EXPECT_EQ(test::Rozbal(bomba, 0).Celkem, std::uint64_t{256} << 20);
}

}  // namespace
}  // namespace vendrel::sim
