/*
 * Tests a memory stream by mirroring each positioned write in a plain std::string model and
 * comparing the whole contents after every step. It then checks reading from a negative or
 * past-end position, clearing, and taking over a mapped memory block whose buffer becomes the
 * stream's data.
 */
#include "common/PametovyProud.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vendrel {
namespace {

// Writes overwrite at the position and extend past the end, also across the block's growth.
TEST(PametovyProud, WritesOverwriteAndExtendAcrossGrowth) {
  tPametovyProud proud;
  std::string vzor;
  const std::string velky(3 << 20, 'x');  // past the first mapped block
  struct tZapis {
    std::int64_t pozice;
    std::string bajty;
  };
  const tZapis zapisy[] = {{0, "abcdef"}, {2, "XY"}, {6, "gh"}, {7, velky}, {1, "1"}, {0, ""}};
  for (const auto& z : zapisy) {
    proud.SetPosition(z.pozice);
    proud.Write(z.bajty);
    // A write past the end grows the model first, so replace always has room.
    if (vzor.size() < z.pozice + z.bajty.size()) vzor.resize(z.pozice + z.bajty.size());
    vzor.replace(static_cast<std::size_t>(z.pozice), z.bajty.size(), z.bajty);
    EXPECT_EQ(proud.Position(), z.pozice + static_cast<std::int64_t>(z.bajty.size()));
    ASSERT_EQ(proud.Data(), vzor);
  }
  // After the writes above the data starts "a1XYefg". The expected "a1X" shows that a negative
  // position reads as if from the start.
  proud.SetPosition(-5);
  EXPECT_EQ(proud.Read(3), "a1X");
  proud.SetPosition(proud.Size() + 10);
  EXPECT_EQ(proud.ReadToEnd(), "");
  proud.Clear();
  EXPECT_EQ(proud.Size(), 0);
  EXPECT_EQ(proud.Data(), "");
}

TEST(PametovyProud, TakesOverABlockWithoutCopying) {
  tMapovanaPamet blok;
  blok.Zvetsi(10);
  std::memcpy(blok.Data(), "0123456789", 10);
  const char* const kde = blok.Data();
  tPametovyProud proud;
  proud.Write("old");
  // Prevezmi drops the earlier "old" contents and keeps the block's own buffer, since the pointer
  // is unchanged. Only the given 7 of its 10 bytes count, and the position lands at 7, so the next
  // write appends.
  proud.Prevezmi(std::move(blok), 7);
  EXPECT_EQ(blok.Data(), nullptr);
  EXPECT_EQ(proud.Data().data(), kde);
  EXPECT_EQ(proud.Data(), "0123456");
  EXPECT_EQ(proud.Position(), 7);
  proud.Write("AB");
  EXPECT_EQ(proud.Data(), "0123456AB");
}

}  // namespace
}  // namespace vendrel
