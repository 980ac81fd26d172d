/*
 * Checks the named-parameter scanner and its name helpers. SkenujParametry turns each ":name"
 * marker outside string literals, quoted identifiers and comments into "?", and records the marker
 * names in order; an unclosed string or comment throws tChyba. NormalizujNazev and StejnyNazev
 * fold names by dialect, and CitujIdentifikator adds quotes only where a name needs them. Each
 * table-driven test uses SCOPED_TRACE to name the failing input.
 */
#include "db/SkenerParametru.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/Chyba.h"

namespace vendrel {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// One scanner case: the SQL given, the text expected, and the names in marker order, with an empty
// name where the SQL itself already holds a "?".
struct tPripad {
  const char* Sql;
  const char* Text;
  std::vector<std::string> Nazvy;
};

TEST(SkenerParametru, ReplacesMarkersOutsideStringsAndComments) {
  // In "c::d" the first colon is followed by another colon, not a name, so only ":d" is replaced:
  // "c:?" with name D. A lone trailing ":" stays as it is.
  const tPripad pripady[] = {
      {"INSERT INTO T (A, B) VALUES (:Zeme, :Kod)",
       "INSERT INTO T (A, B) VALUES (?, ?)",
       {"ZEME", "KOD"}},
      {"SELECT ':x', \":y\" FROM T WHERE A = :a", "SELECT ':x', \":y\" FROM T WHERE A = ?", {"A"}},
      {"SELECT 'it''s :x' FROM T WHERE A=:p1", "SELECT 'it''s :x' FROM T WHERE A=?", {"P1"}},
      {"SELECT /* :x ' */ A FROM T WHERE B = :b", "SELECT /* :x ' */ A FROM T WHERE B = ?", {"B"}},
      {"SELECT A -- :x don't\nFROM T WHERE B = :b",
       "SELECT A -- :x don't\nFROM T WHERE B = ?",
       {"B"}},
      {"UPDATE T SET A = :\"aZeme\", B = :\"a\"\"b\"",
       "UPDATE T SET A = ?, B = ?",
       {"aZeme", "a\"b"}},
      {"SELECT :a$b_1, :_x FROM T", "SELECT ?, ? FROM T", {"A$B_1", "_X"}},
      {"SELECT a : b, c::d FROM T", "SELECT a : b, c:? FROM T", {"D"}},
      {"SELECT 1 FROM T WHERE A = :", "SELECT 1 FROM T WHERE A = :", {}},
      // A "?" written in the text holds its own place among the markers.
      {"SELECT ?, :a, ?, :b FROM T", "SELECT ?, ?, ?, ? FROM T", {"", "A", "", "B"}},
      {"SELECT '?', \"?\" /* ? */ FROM T WHERE A = :a",
       "SELECT '?', \"?\" /* ? */ FROM T WHERE A = ?",
       {"A"}},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.Sql);
    // With dialect 3, a quoted name such as :"aZeme" keeps its case and has its doubled quotes
    // undoubled.
    const tSkenovanyPrikaz s = SkenujParametry(p.Sql, 3);
    EXPECT_EQ(s.Text, p.Text);
    EXPECT_THAT(s.Nazvy, ElementsAreArray(p.Nazvy));
  }
}

TEST(SkenerParametru, SameNameAtSeveralMarkersIsRecordedAtEach) {
  // The two markers are not merged: Nazvy holds one entry per "?" in the text.
  const tSkenovanyPrikaz s = SkenujParametry("SELECT 1 FROM T WHERE A = :x OR B = :X", 3);
  EXPECT_THAT(s.Nazvy, ElementsAre("X", "X"));
}

TEST(SkenerParametru, UnclosedStringOrCommentIsAnError) {
  for (const char* sql : {"SELECT 'abc FROM T WHERE A = :a", "SELECT \"abc FROM T",
                          "SELECT 1 /* no end :a", "SELECT :\"open FROM T"}) {
    SCOPED_TRACE(sql);
    EXPECT_THROW(SkenujParametry(sql, 3), tChyba);
  }
}

TEST(SkenerParametru, NormalisesNames) {
  // In dialect 3, unquoted names are trimmed and upper-cased, and quoted names keep their case. In
  // dialect 1, "Zeme" comes out as ZEME.
  struct {
    const char* Nazev;
    int Dialekt;
    const char* Vysledek;
  } const pripady[] = {
      {"Zeme", 3, "ZEME"},       {"  zeme ", 3, "ZEME"},  {"\"Zeme\"", 3, "Zeme"},
      {"\"a\"\"b\"", 3, "a\"b"}, {"\"Zeme\"", 1, "ZEME"}, {" \"x y\" ", 3, "x y"},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.Nazev);
    EXPECT_EQ(NormalizujNazev(p.Nazev, p.Dialekt), p.Vysledek);
  }
  // Only the first argument is normalised; the second is taken as given, so "Zeme" against "Zeme"
  // is false.
  EXPECT_TRUE(StejnyNazev("zeme", "ZEME", 3));
  EXPECT_TRUE(StejnyNazev(" Zeme ", "ZEME", 3));
  EXPECT_TRUE(StejnyNazev("\"Zeme\"", "Zeme", 3));
  EXPECT_FALSE(StejnyNazev("Zeme", "Zeme", 3));  // unquoted means upper case
  EXPECT_FALSE(StejnyNazev("Zem", "ZEME", 3));
  EXPECT_FALSE(StejnyNazev("Zemee", "ZEME", 3));
}

TEST(SkenerParametru, QuotesIdentifiersOnlyWhenNeeded) {
  // Lower case, a space, a reserved word, a leading digit or an embedded quote makes the name
  // quoted, with inner quotes doubled. In dialect 1, aZeme stays bare.
  struct {
    const char* Nazev;
    int Dialekt;
    const char* Vysledek;
  } const pripady[] = {
      {"AZEME", 3, "AZEME"},     {"CREDITCHECKDATAIMPORT", 3, "CREDITCHECKDATAIMPORT"},
      {"aZeme", 3, "\"aZeme\""}, {"A ZEME", 3, "\"A ZEME\""},
      {"USER", 3, "\"USER\""},   {"VALUE", 3, "\"VALUE\""},
      {"A\"B", 3, "\"A\"\"B\""}, {"1A", 3, "\"1A\""},
      {"aZeme", 1, "aZeme"},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.Nazev);
    EXPECT_EQ(CitujIdentifikator(p.Nazev, p.Dialekt), p.Vysledek);
  }
}

}  // namespace
}  // namespace vendrel
