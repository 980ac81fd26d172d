// Soak: two service processes, one on an embedded database and one over TCP, each with a run
// every kKrokS seconds (a schedule of single times; a run that overruns its slot takes the next
// one) that downloads and imports all four lists (minimum intervals 0), for at least 16 runs. After
// each run the open descriptors and the resident memory of each process are printed; the test fails
// only when the last runs all stand above every early run by more than a generous margin, that is
// when a process grows run after run.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iostream>
#include <memory>

#include "tests/reliability/BeziciSimulator.h"
#include "tests/reliability/ObsahDatabaze.h"
#include "tests/reliability/SluzbaVProcesu.h"

namespace vendrel {
namespace {

constexpr std::size_t kBehu = 16;
constexpr std::size_t kZahrati = 2;   // runs that fill caches and arenas first
constexpr std::size_t kSrovnani = 3;  // runs compared at the start and at the end
constexpr int kRezervaDeskriptoru = 2;
constexpr std::int64_t kRezervaKB = 16 * 1024;
constexpr int kKrokS = 25;      // seconds between planned runs
constexpr int kNavicBehu = 16;  // slots left for runs that overran theirs

struct tVzorek {
  int Deskriptoru;
  std::int64_t RssKB;
};

struct tSledovana {
  const char* Nazev;
  std::unique_ptr<test::tTestDatabase> Db;
  std::unique_ptr<tSluzbaVProcesu> Sluzba;
  std::vector<tVzorek> Vzorky;
};

// The number of runs that have ended: planning lines after the first one.
std::size_t SkoncenychBehu(const std::vector<std::string>& aZaznamy) {
  const std::size_t n = PocetZaznamu(aZaznamy, kNaplanovano);
  return n > 0 ? n - 1 : 0;
}

// Fails when every one of the last runs stands above every run just after the warm-up by more
// than aRezerva.
template <class T>
void OverRust(const std::vector<tVzorek>& aVzorky, T tVzorek::*aPole, T aRezerva,
              const std::string& aPopis) {
  ASSERT_GE(aVzorky.size(), kZahrati + 2 * kSrovnani);
  T zacatek = aVzorky[kZahrati].*aPole;
  for (std::size_t i = kZahrati; i < kZahrati + kSrovnani; ++i) {
    zacatek = std::max(zacatek, aVzorky[i].*aPole);
  }
  T konec = aVzorky.back().*aPole;
  for (std::size_t i = aVzorky.size() - kSrovnani; i < aVzorky.size(); ++i) {
    konec = std::min(konec, aVzorky[i].*aPole);
  }
  EXPECT_LE(konec, zacatek + aRezerva) << aPopis << " grew from run to run";
}

TEST(SoakTest, DescriptorsAndResidentMemoryDoNotGrowFromRunToRun) {
  tDocasnyAdresar adresar;
  sim::tNastaveni nastaveni;
  nastaveni.Seznam(sim::tZeme::CZ, sim::tDruh::Aktivni).Pocet = 150000;
  nastaveni.Seznam(sim::tZeme::CZ, sim::tDruh::Zanikle).Pocet = 15000;
  nastaveni.Seznam(sim::tZeme::SK, sim::tDruh::Aktivni).Pocet = 40000;
  nastaveni.Seznam(sim::tZeme::SK, sim::tDruh::Zanikle).Pocet = 4000;
  tBeziciSimulator simulator(adresar.Cesta() / "sim", nastaveni);

  std::array<tSledovana, 2> sledovane{
      tSledovana{"embedded",
                 std::make_unique<test::tTestDatabase>(test::tPripojeni::Embedded),
                 std::make_unique<tSluzbaVProcesu>(),
                 {}},
      tSledovana{"tcp",
                 std::make_unique<test::tTestDatabase>(test::tPripojeni::Tcp),
                 std::make_unique<tSluzbaVProcesu>(),
                 {}}};
  for (tSledovana& s : sledovane) {
    s.Sluzba->NastavKonfiguraci(
        SekceMain(CilDatabaze(*s.Db)) +
        "[Import]\r\nTime=" + RadaCasu(10, kKrokS, static_cast<int>(kBehu) + kNavicBehu) +
        "\r\nDataMinProdlevaMinut=0\r\nZanikMinProdlevaMinut=0\r\n" + simulator.Konfigurace());
    s.Sluzba->Spust();
  }

  // Every planned slot, and a minute more for the last run.
  const auto limit = std::chrono::steady_clock::now() +
                     std::chrono::seconds(10 + kKrokS * (kBehu + kNavicBehu) + 60);
  auto hotovo = [&] {
    return std::all_of(sledovane.begin(), sledovane.end(),
                       [](const tSledovana& s) { return s.Vzorky.size() >= kBehu; });
  };
  while (!hotovo() && std::chrono::steady_clock::now() < limit) {
    for (tSledovana& s : sledovane) {
      ASSERT_TRUE(s.Sluzba->Bezi()) << s.Nazev << ": " << s.Sluzba->Chyby();
      if (s.Vzorky.size() >= kBehu) continue;
      const std::vector<std::string> zaznamy = s.Sluzba->Protokol();
      if (SkoncenychBehu(zaznamy) <= s.Vzorky.size()) continue;
      const tVzorek v{s.Sluzba->Deskriptoru(), s.Sluzba->PametKB("VmRSS")};
      s.Vzorky.push_back(v);
      std::cout << s.Nazev << " run " << s.Vzorky.size() << ": " << v.Deskriptoru
                << " open descriptors, VmRSS " << v.RssKB << " kB" << std::endl;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }

  for (tSledovana& s : sledovane) {
    SCOPED_TRACE(s.Nazev);
    ASSERT_EQ(s.Vzorky.size(), kBehu) << "runs did not come at their planned times";
    EXPECT_EQ(s.Sluzba->Zastav(), 0) << s.Sluzba->Chyby();
    // Every run downloaded and imported every list.
    const std::vector<std::string> zaznamy = s.Sluzba->Protokol();
    EXPECT_EQ(PocetZaznamu(zaznamy, kChybaJednotky), 0u);
    EXPECT_GE(PocetZaznamu(zaznamy, kImportDokoncen), 4 * kBehu);
    OverRust(s.Vzorky, &tVzorek::Deskriptoru, kRezervaDeskriptoru, "open descriptors");
    OverRust(s.Vzorky, &tVzorek::RssKB, kRezervaKB, "resident memory");
  }
}

}  // namespace
}  // namespace vendrel
