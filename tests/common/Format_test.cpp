/*
 * Checks Format against a table: plain %s and %d take the arguments in order, %n:s picks one by
 * index, %% gives a literal percent sign, and a placeholder with no argument left or a lone
 * trailing % is kept as written.
 */
#include "common/Format.h"

#include <gtest/gtest.h>

namespace vendrel {
namespace {

TEST(Format, PlaceholdersTable) {
  struct Case {
    const char* sablona;
    std::string ocekavano;
  };
  const Case cases[] = {
      {"%0:s - naplánováno na %1:s", "Import dat - naplánováno na 2024"},
      {"%s then %d", "Import dat then 2024"},
      {"%1:s before %0:s", "2024 before Import dat"},
      {"100%% %s", "100% Import dat"},
      {"%s %s %s", "Import dat 2024 %s"},  // too few arguments keep the placeholder
      {"trailing %", "trailing %"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Format(c.sablona, {"Import dat", "2024"}), c.ocekavano) << c.sablona;
  }
  EXPECT_EQ(Format("- zápis dokončen. Počet zapsaných položek: %d, počet chyb: %d.", {12, 0}),
            "- zápis dokončen. Počet zapsaných položek: 12, počet chyb: 0.");
  // A negative long long prints with its minus sign.
  EXPECT_EQ(Format("%d", {-5LL}), "-5");
}

}  // namespace
}  // namespace vendrel
