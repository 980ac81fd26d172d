/*
 * Checks the date-time value: days since 1899-12-30 with the time of day as the fraction of a day,
 * its exact round trip through parts and milliseconds, and the Czech text form.
 */
#include "common/DatumCas.h"

#include <gtest/gtest.h>

namespace vendrel {
namespace {

TEST(DatumCas, EncodeKnownValues) {
  EXPECT_EQ(EncodeDateTime({1899, 12, 30, 0, 0, 0, 0}), 0.0);
  // From 1899-12-30 to 1900-01-01 is two days, and noon adds half a day: 2.5.
  EXPECT_EQ(EncodeDateTime({1900, 1, 1, 12, 0, 0, 0}), 2.5);
  EXPECT_EQ(EncodeDateTime({2024, 3, 1, 0, 0, 0, 0}), 45352.0);
}

TEST(DatumCas, RoundTripIsExactToTheMillisecond) {
  const tRozlozenyCas cases[] = {{2024, 3, 1, 23, 0, 5, 42},
                                 {2026, 12, 31, 23, 59, 59, 999},
                                 {2024, 2, 29, 0, 0, 0, 1},
                                 {2000, 1, 1, 18, 0, 0, 0},
                                 {2030, 6, 15, 12, 30, 30, 500}};
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeDateTime(EncodeDateTime(c)), c);
    EXPECT_EQ(ZMilisekund(NaMilisekundy(EncodeDateTime(c))), EncodeDateTime(c));
  }
}

TEST(DatumCas, CzechFormatLeavesOutMidnight) {
  // Midnight prints the date alone; any other time adds an unpadded hour with two-digit minutes
  // and seconds.
  EXPECT_EQ(FormatDatumCas(EncodeDateTime({2024, 3, 1, 0, 0, 0, 0})), "01.03.2024");
  EXPECT_EQ(FormatDatumCas(EncodeDateTime({2024, 3, 1, 6, 5, 9, 0})), "01.03.2024 6:05:09");
  EXPECT_EQ(FormatDatumCas(EncodeDateTime({2024, 3, 1, 23, 0, 0, 0})), "01.03.2024 23:00:00");
}

}  // namespace
}  // namespace vendrel
