/*
 * Tests how simulator settings are read. ParsujRezim turns a mode name and its parameter into a
 * tRezim, using a default when the parameter is empty. PouzijKlice applies key/value pairs to a
 * tNastaveni: list sizes and bad rows are set per country and operation, while mode, param,
 * country and operation together choose one mode for the selected lists. ParsujMoznosti reads a
 * command line into tMoznosti, and any bad key or parameter must throw tChyba.
 */
#include "tools/sim/Nastaveni.h"

#include <gtest/gtest.h>

#include "common/Chyba.h"
#include "tools/sim/Moznosti.h"
#include "tools/sim/Rezim.h"

namespace vendrel::sim {
namespace {

using namespace std::chrono_literals;

TEST(ParsujRezim, ReadsEachModeAndItsParameter) {
  EXPECT_EQ(ParsujRezim("http-status", "404").Status, 404);
  // An empty parameter takes the mode's default: 503 for http-status, 1 for redirect, 4 GiB for
  // bomb and some non-empty text for fault.
  EXPECT_EQ(ParsujRezim("http-status", "").Status, 503);
  EXPECT_FALSE(ParsujRezim("html-500", "").SCharsetem);
  EXPECT_TRUE(ParsujRezim("html-500", "charset").SCharsetem);
  EXPECT_EQ(ParsujRezim("fault", "Chyba: <žluťoučký>").Text, "Chyba: <žluťoučký>");
  EXPECT_FALSE(ParsujRezim("fault", "").Text.empty());
  // slow takes seconds and may be fractional, so 1.5 becomes 1500 ms.
  EXPECT_EQ(ParsujRezim("slow", "1.5").Prodleva, 1500ms);
  EXPECT_EQ(ParsujRezim("redirect", "").Presmerovani, 1);
  EXPECT_EQ(ParsujRezim("redirect", "6").Presmerovani, 6);
  EXPECT_EQ(ParsujRezim("bomb", "").Velikost, 4ULL << 30);
  // bomb sizes take an optional M or G suffix as binary multiples; a bare number is bytes.
  EXPECT_EQ(ParsujRezim("bomb", "512M").Velikost, 512ULL << 20);
  EXPECT_EQ(ParsujRezim("bomb", "1000").Velikost, 1000u);
  EXPECT_EQ(ParsujRezim("redirect-loop", "").Typ, tTypRezimu::RedirectLoop);
  // PopisRezimu gives name:param, or the bare name when the mode carries no parameter.
  EXPECT_EQ(PopisRezimu(ParsujRezim("slow", "2")), "slow:2");
  EXPECT_EQ(PopisRezimu(ParsujRezim("cut", "")), "cut");
}

TEST(ParsujRezim, RefusesBadNamesAndParameters) {
  // Each pair must be refused. The cases are an empty or wrongly cased name, an unknown name,
  // statuses such as 99, 600 or non-numbers, an unknown html-500 flag, negative or non-numeric
  // delays and redirect counts, bomb sizes of 4T or 65G, and any parameter given to cut or ok.
  const std::pair<const char*, const char*> pripady[] = {
      {"", ""},
      {"OK", ""},
      {"slowly", ""},
      {"http-status", "99"},
      {"http-status", "abc"},
      {"http-status", "600"},
      {"html-500", "utf8"},
      {"slow", "-1"},
      {"slow", "x"},
      {"redirect", "-2"},
      {"bomb", "4T"},
      {"bomb", "65G"},
      {"cut", "5"},
      {"ok", "1"},
  };
  for (const auto& [jmeno, parametr] : pripady) {
    EXPECT_THROW(ParsujRezim(jmeno, parametr), tChyba) << jmeno << ":" << parametr;
  }
}

TEST(PouzijKlice, SetsListsCredentialsAndModesPerCountryAndOperation) {
  tNastaveni n;
  // List sizes use country-operation keys and bad rows use country-operation-bad keys. The mode
  // applies only to the country and operation given in the same call, here the Slovak defunct
  // list.
  PouzijKlice(n, {{"seed", "9"},
                  {"login", "a"},
                  {"password", "b"},
                  {"sk-defunct", "7"},
                  {"cz-active-bad", "2,4-5"},
                  {"mode", "fault"},
                  {"param", "x"},
                  {"country", "sk"},
                  {"operation", "GetZanikleSubjektyCompressed"}});
  EXPECT_EQ(n.Seed, 9u);
  EXPECT_EQ(n.Login, "a");
  EXPECT_EQ(n.Heslo, "b");
  EXPECT_EQ(n.Seznam(tZeme::SK, tDruh::Zanikle).Pocet, 7u);
  // cz-active-bad sets bad rows without touching the size, which keeps its default of 1000.
  EXPECT_EQ(n.Seznam(tZeme::CZ, tDruh::Aktivni).Pocet, 1000u);
  // 2,4-5 becomes one range per item, and a single number becomes a range of one.
  EXPECT_EQ(n.Seznam(tZeme::CZ, tDruh::Aktivni).ChybneRadky,
            (std::vector<tRozsah>{{2, 2}, {4, 5}}));
  EXPECT_EQ(n.Rezim(tZeme::SK, tDruh::Zanikle).Typ, tTypRezimu::Fault);
  EXPECT_EQ(n.Rezim(tZeme::SK, tDruh::Aktivni).Typ, tTypRezimu::Ok);
  EXPECT_EQ(n.Rezim(tZeme::CZ, tDruh::Zanikle).Typ, tTypRezimu::Ok);

  PouzijKlice(n, {{"mode", "cut"}});  // country and operation default to all
  for (tZeme z : {tZeme::CZ, tZeme::SK}) {
    for (tDruh d : {tDruh::Aktivni, tDruh::Zanikle}) EXPECT_EQ(n.Rezim(z, d).Typ, tTypRezimu::Cut);
  }
}

TEST(PouzijKlice, ABadKeyChangesNothing) {
  // Each case begins with a valid key before the bad one. If a bad key threw only after earlier
  // keys had been applied, the list size would no longer be 1000 and the checks below would catch
  // it.
  const std::vector<tKlice> pripady = {
      {{"cz-active", "5"}, {"nonsense", "1"}},
      {{"cz-active", "5"}, {"sk-active", "many"}},
      {{"cz-active", "5"}, {"mode", "slow"}, {"country", "de"}},
      {{"cz-active", "5"}, {"mode", "slow"}, {"operation", "GetCreditChecks"}},
      {{"cz-active", "5"}, {"param", "3"}},
      {{"cz-active", "5"}, {"cz-active-bad", "0"}},
      {{"cz-active", "5"}, {"mode", "http-status"}, {"param", "1"}},
  };
  for (const auto& klice : pripady) {
    tNastaveni n;
    // The last key of each case is the bad one, so it labels the failure.
    EXPECT_THROW(PouzijKlice(n, klice), tChyba) << klice.back().first;
    EXPECT_EQ(n.Seznam(tZeme::CZ, tDruh::Aktivni).Pocet, 1000u);
    EXPECT_EQ(n.Rezim(tZeme::CZ, tDruh::Aktivni).Typ, tTypRezimu::Ok);
  }
}

// Options are read both as --name value and as --name=value. A --mode value is
// country:operation:mode:param, and all stands for every country.
TEST(ParsujMoznosti, ReadsOptionsInBothForms) {
  const tMoznosti m =
      ParsujMoznosti({"--port", "8443", "--cert-dir=/tmp/c", "--sk-active=12", "--cz-defunct-bad",
                      "3", "--mode", "cz:active:fault:a: b:c", "--mode", "all:defunct:slow:2"});
  EXPECT_EQ(m.Port, 8443);
  EXPECT_EQ(m.AdresarCertifikatu, "/tmp/c");
  EXPECT_EQ(m.Nastaveni.Seznam(tZeme::SK, tDruh::Aktivni).Pocet, 12u);
  EXPECT_EQ(m.Nastaveni.Seznam(tZeme::CZ, tDruh::Zanikle).ChybneRadky,
            (std::vector<tRozsah>{{3, 3}}));
  // The value is split only at its first three colons, so the parameter keeps its own colons and
  // spaces.
  EXPECT_EQ(m.Nastaveni.Rezim(tZeme::CZ, tDruh::Aktivni).Text, "a: b:c");
  // The first --mode names only cz, so the Slovak active list keeps the Ok default.
  EXPECT_EQ(m.Nastaveni.Rezim(tZeme::SK, tDruh::Aktivni).Typ, tTypRezimu::Ok);
  // all:defunct reaches the Slovak defunct list too, with slow's 2 read as 2000 ms.
  EXPECT_EQ(m.Nastaveni.Rezim(tZeme::SK, tDruh::Zanikle).Prodleva, 2000ms);
}

}  // namespace
}  // namespace vendrel::sim
