#include "db/FbKlient.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

#include "common/Chyba.h"

namespace vendrel {
namespace {

std::string ChybaNacteni() {
  try {
    NactiFbKlienta();
  } catch (const tChyba& e) {
    return e.what();
  }
  return "no error";
}

// Both tests need a process that has not loaded the library yet: the first runs in a child
// process of its own (a death test re-executes the program), the second in this one. The
// attach that reports a missing library is tested in IBDatabase_test.
TEST(FbKlient, ConcurrentFirstLoadsShareOneTable) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::vector<const tFbKlient*> tabulky(8);
        std::vector<std::thread> vlakna;
        for (auto& t : tabulky) vlakna.emplace_back([&t] { t = &NactiFbKlienta(); });
        for (auto& v : vlakna) v.join();
        const std::set<const tFbKlient*> ruzne(tabulky.begin(), tabulky.end());
        const bool jedna = ruzne.size() == 1 && tabulky[0]->isc_attach_database != nullptr;
        std::exit(jedna ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(FbKlient, FailedLoadNamesTheFileAndIsTriedAgain) {
  NastavSouborFbKlienta("libvendrel-no-such-client.so.2");
  EXPECT_EQ(ChybaNacteni(),
            "InterBase library libvendrel-no-such-client.so.2 not found in the path. Please "
            "install InterBase to use this functionality");

  // A library without the entry points: the loader's own error text names the symbol.
  NastavSouborFbKlienta("libz.so.1");
  const std::string chyba = ChybaNacteni();
  EXPECT_NE(chyba.find("isc_attach_database"), std::string::npos) << chyba;

  NastavSouborFbKlienta(kSouborFbKlienta);
  const tFbKlient& klient = NactiFbKlienta();
  EXPECT_NE(klient.fb_interpret, nullptr);
  EXPECT_EQ(&FbKlient(), &klient);
  // Once loaded the library stays; another name changes nothing.
  NastavSouborFbKlienta("libvendrel-no-such-client.so.2");
  EXPECT_EQ(&NactiFbKlienta(), &klient);
}

// After a broken connection the client may leave floating-point exceptions unmasked (as
// feenableexcept does here); a conversion that rounds must then still round, not kill the
// process, while an integer division by zero still ends it.
TEST(FbKlient, UnmaskedFloatingPointExceptionsAreMaskedAgainAndIntegerDivisionStillFails) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        NactiFbKlienta();
        feenableexcept(FE_ALL_EXCEPT);
        volatile std::int64_t ns = 1'800'000'000'123'456'789;  // more digits than a double holds
        volatile double d = static_cast<double>(ns);
        volatile double tretina = 1.0 / 3.0;
        std::exit(d > 1.7e18 && tretina > 0.33 && fegetexcept() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_DEATH(
      {
        NactiFbKlienta();
        volatile int nula = 0;
        volatile int delenec = 7;
        volatile int podil = delenec / nula;
        std::exit(podil);
      },
      "");
}

}  // namespace
}  // namespace vendrel
