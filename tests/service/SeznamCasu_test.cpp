/*
 * Tests tSeznamCasu, the list of times of day kept as fractions of a day. They cover which entries
 * PridejZTextu reads or skips, how a from-to@step series expands, how AsString sorts the list and
 * shows it as hh:nn, and how NajdiNejblizsiDatumACas picks the next start from a fixed clock.
 * Times are compared either as exact fractions or, through Ms, as whole milliseconds, so rounding
 * in the double does not decide a result.
 */
#include "service/SeznamCasu.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/Chyba.h"

namespace vendrel {
namespace {

// Parses one text into a fresh list and returns its display form, so entries from one table row
// never reach another.
std::string Rozvrh(std::string_view aText) {
  tSeznamCasu s;
  s.PridejZTextu(aText);
  return s.AsString();
}

// Rounds a day fraction to whole milliseconds; for example, 0.75 gives 64'800'000, which is 18:00.
std::int64_t Ms(double aCas) {
  return std::llround(aCas * 86'400'000.0);
}

// The entries the schedule skips are named exactly as written, so an operator finds the typo.
TEST(SeznamCasu, UnreadableEntriesAreListed) {
  // The reversed series 18:00-08:00@01:00 counts as readable, while a series without a step
  // (08:00-09:00) does not; the skipped entries come back in the order written.
  const struct {
    const char* text;
    std::vector<std::string> nectitelne;
  } pripady[] = {
      {"23:00 08:00-12:00@01:00 11:30PM", {}},
      {"", {}},
      {"23.00", {"23.00"}},
      {" 8:00  24:00 abc 08:00-09:00 18:00-08:00@01:00 7.5 ",
       {"24:00", "abc", "08:00-09:00", "7.5"}},
      {"08:00\t09:00", {"08:00\t09:00"}},
  };
  for (const auto& p : pripady) {
    EXPECT_EQ(NectitelnePolozky(p.text), p.nectitelne) << p.text;
  }
}

TEST(SeznamCasu, TextFormTable) {
  // Rows of note: a series whose end lies before its start yields only its start; spaces around
  // "-" and "@" split one series into separate times; duplicates stay; "8" reads as 08:00 and
  // "7:5" as 07:05; "Am11" gives 11:00 while "pm" alone is skipped.
  const struct {
    const char* text;
    const char* casy;
  } pripady[] = {
      {"23:00", "23:00"},
      {"18:00 6:00  12:00", "06:00 12:00 18:00"},
      {"  \t23:00\r\n", "23:00"},
      {"08:00-12:00@01:00", "08:00 09:00 10:00 11:00 12:00"},
      {"18:00-08:00@01:00", "18:00"},
      {"08:00-09:00", ""},
      {"08:00 - 09:00 @ 00:30", "00:30 08:00 09:00"},
      {"10:00 10:00", "10:00 10:00"},
      {"8 24:00 abc 7:5", "07:05 08:00"},
      {"008:0005 23:59:59,999", "08:05 23:59"},
      {"12:60 7.30 24:00 8:00:60 8:00:00,1000 8,5 8: :30 08:00x -5 @ -", ""},
      {"08:00\t09:00", ""},  // a tab does not separate entries
      {"12AM 12pm 1pm Am11 pm 5:30 11:30PM", "00:00 05:30 11:00 12:00 13:00 23:30"},
      {"0AM 13PM PM8PM AM", ""},
      {"x-09:00@01:00 08:00-x@01:00 08:00-09:00@x 08:00-09:00@01:00@02:00", ""},
      {"@08:00-09:00 08:00--09:00@1", ""},
      {"", ""},
      {"   ", ""},
  };
  for (const auto& p : pripady) EXPECT_EQ(Rozvrh(p.text), p.casy) << "text: " << p.text;
}

TEST(SeznamCasu, SeriesArithmeticIsExact) {
  tSeznamCasu s;
  s.PridejZTextu("08:00-18:00@00:30");
  // From 08:00 to 18:00 every 30 minutes is 10 h / 0.5 h = 20 steps, plus the start, giving 21
  // entries, with the end included.
  ASSERT_EQ(s.Count(), 21u);
  EXPECT_EQ(s[20], 0.75);  // 18:00 is on the grid and is reached exactly
  // Entry i is 28'800'000 ms (08:00) plus i half-hours of 1'800'000 ms, so no error builds up
  // along the series; i = 20 gives 64'800'000.
  for (std::size_t i = 0; i < s.Count(); ++i) EXPECT_EQ(Ms(s[i]), 28'800'000 + 1'800'000 * i);

  tSeznamCasu celyDen;
  celyDen.PridejZTextu("0-23:59@0:01");
  // 00:00 to 23:59 by one minute is 1439 steps plus the start, giving 1440 entries; the last is
  // 23:59 = 86'340'000 ms.
  ASSERT_EQ(celyDen.Count(), 1440u);
  EXPECT_EQ(Ms(celyDen[1439]), 86'340'000);
}

TEST(SeznamCasu, StepsUnderAMinuteBecomeOneMinute) {
  // A step of zero and a step of 30 s both act as one minute, so 08:00-09:00 gives 61 entries
  // ending at 09:00 = 32'400'000 ms.
  for (const char* text : {"08:00-09:00@00:00", "08:00-09:00@0:00:30"}) {
    tSeznamCasu s;
    s.PridejZTextu(text);
    ASSERT_EQ(s.Count(), 61u) << text;
    EXPECT_EQ(Ms(s[1]) - Ms(s[0]), 60'000);
    EXPECT_EQ(Ms(s[60]), 32'400'000);
  }
}

TEST(SeznamCasu, SecondsAndMillisecondsAreKeptButNotShown) {
  tSeznamCasu s;
  s.PridejZTextu("23:59:30 8:00:00,5");
  ASSERT_EQ(s.Count(), 2u);
  // This is s[0] although it was written second, because PridejZTextu sorts the list; ",5" means 5
  // ms, not half a second.
  EXPECT_EQ(Ms(s[0]), 28'800'005);  // the number after "," counts milliseconds
  EXPECT_EQ(Ms(s[1]), 86'370'000);
  EXPECT_EQ(s.AsString(), "08:00 23:59");
}

TEST(SeznamCasu, AddsWithoutClearingAndSortsEverything) {
  tSeznamCasu s;
  s.PridejZTextu("12:00");
  s.PridejZTextu("06:00");
  EXPECT_EQ(s.AsString(), "06:00 12:00");

  // PridejCas only appends. Any later PridejZTextu re-sorts the whole list, even one like "bad"
  // that adds nothing.
  s.PridejCas(1.0 / 24);  // appended unsorted
  EXPECT_EQ(s.AsString(), "06:00 12:00 01:00");
  s.PridejZTextu("bad");
  EXPECT_EQ(s.AsString(), "01:00 06:00 12:00");
}

TEST(SeznamCasu, AsStringRoundsToTheMillisecondThenDropsSeconds) {
  tSeznamCasu s;
  s.PridejCas((8 * 3600 + 45 * 60 + 59) / 86400.0);        // 08:45:59
  // 59.9996 s rounds to 60.000 s, which carries into the minute and shows as 08:46; 23:59:59.9999
  // rounds to 86'400'000 ms, which wraps to 00:00.
  s.PridejCas((8 * 3600 + 45 * 60 + 59.9996) / 86400.0);   // rounds to 08:46:00.000
  s.PridejCas((23 * 3600 + 59 * 60 + 59.9999) / 86400.0);  // rounds to 24:00, shown as 00:00
  EXPECT_EQ(s.AsString(), "08:45 08:46 00:00");
}

TEST(SeznamCasu, PridejCasRejectsValuesOutsideADay) {
  tSeznamCasu s;
  // Only values in [0, 1) are accepted; -0.1, 1.0 and NaN throw, and the list stays empty.
  for (double spatny : {-0.1, 1.0, std::nan("")}) EXPECT_THROW(s.PridejCas(spatny), tChyba);
  EXPECT_EQ(s.Count(), 0u);
}

// A moment in March 2024 on day aDen, encoded as tDatumCas.
tDatumCas Kdy(int aDen, int aHodina, int aMinuta, int aSekunda = 0, int aMs = 0) {
  return EncodeDateTime({2024, 3, aDen, aHodina, aMinuta, aSekunda, aMs});
}

TEST(SeznamCasu, NextStartIsStrictlyAfterNowTodayOrTomorrow) {
  tSeznamCasu dva;
  dva.PridejZTextu("06:00 18:00");
  tSeznamCasu pozde;
  pozde.PridejZTextu("23:00");
  tSeznamCasu pulnoc;
  pulnoc.PridejZTextu("0:00 12:00");

  const struct {
    const tSeznamCasu* seznam;
    tDatumCas ted;
    tDatumCas ocekavano;
  } pripady[] = {
      {&dva, Kdy(1, 10, 0), Kdy(1, 18, 0)},
      {&dva, Kdy(1, 18, 0, 0, 0), Kdy(2, 6, 0)},
      {&dva, Kdy(1, 17, 59, 59, 999), Kdy(1, 18, 0)},
      {&dva, Kdy(1, 23, 30), Kdy(2, 6, 0)},
      {&dva, Kdy(1, 0, 0), Kdy(1, 6, 0)},
      {&pozde, Kdy(1, 23, 0, 0, 1), Kdy(2, 23, 0)},
      {&pozde, Kdy(1, 22, 59, 59, 999), Kdy(1, 23, 0)},
      {&pulnoc, Kdy(1, 23, 30), Kdy(2, 0, 0)},
      {&pulnoc, Kdy(1, 0, 0), Kdy(1, 12, 0)},
  };
  for (const auto& p : pripady) {
    tPevneHodiny hodiny(p.ted);
    EXPECT_EQ(p.seznam->NajdiNejblizsiDatumACas(hodiny), p.ocekavano)
        << FormatDatumCas(p.ted) << " -> " << FormatDatumCas(p.ocekavano);
  }

  // Across the end of a year.
  tPevneHodiny silvestr(EncodeDateTime({2024, 12, 31, 23, 30, 0, 0}));
  // Going past the last start of 31 December moves to 06:00 on 1 January of the next year.
  EXPECT_EQ(dva.NajdiNejblizsiDatumACas(silvestr), EncodeDateTime({2025, 1, 1, 6, 0, 0, 0}));
}

TEST(SeznamCasu, EmptyListHasNoNextStart) {
  tSeznamCasu s;
  // "25:00" is unreadable too, so the list is empty; the search then returns -1 and the display is
  // an empty string.
  s.PridejZTextu("abc 25:00");
  tPevneHodiny hodiny(Kdy(1, 10, 0));
  EXPECT_EQ(s.NajdiNejblizsiDatumACas(hodiny), -1);
  EXPECT_EQ(s.AsString(), "");
}

}  // namespace
}  // namespace vendrel
