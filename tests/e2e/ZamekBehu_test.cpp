// The run lock on Config.ini: exclusive between holders (also within one process), released
// with its holder, no lock and no error where there is no regular file to lock.
#include "service/ZamekBehu.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>

#include "common/Chyba.h"
#include "tests/service/ProtokolTestu.h"

namespace vendrel {
namespace {

TEST(ZamekBehuTest, SecondHolderWaitsUntilTheFirstIsGone) {
  tDocasnyAdresar adresar;
  const std::string soubor = adresar / "Config.ini";
  std::ofstream(soubor) << "[Main]\n";
  std::optional<tZamekBehu> prvni(std::in_place, soubor);
  ASSERT_TRUE(prvni->ZkusZamknout());
  tZamekBehu druhy(soubor);
  EXPECT_FALSE(druhy.ZkusZamknout());
  int dotazu = 0;
  EXPECT_FALSE(druhy.Zamkni([&] { return ++dotazu == 3; }));  // gives up when told to
  EXPECT_EQ(dotazu, 3);
  prvni.reset();
  EXPECT_TRUE(druhy.Zamkni([] { return true; }));
}

TEST(ZamekBehuTest, NothingToLockIsNoError) {
  tDocasnyAdresar adresar;
  tZamekBehu chybi(adresar / "Config.ini");
  EXPECT_TRUE(chybi.ZkusZamknout());
  const std::string fifo = adresar / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  tZamekBehu roura(fifo);  // must not hang waiting for a writer
  EXPECT_TRUE(roura.ZkusZamknout());
  tZamekBehu adresarSam(adresar.Cesta().string());
  EXPECT_TRUE(adresarSam.ZkusZamknout());
}

}  // namespace
}  // namespace vendrel
