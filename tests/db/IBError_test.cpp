#include "db/IBError.h"

#include <gtest/gtest.h>

#include "db/FbKlient.h"

namespace vendrel {
namespace {

// Status vectors put together by hand: isc_random has the message "%s", so each entry's line is
// exactly its string argument, run through the real library's interpreter.
class IBErrorTest : public ::testing::Test {
 protected:
  void SetUp() override { NactiFbKlienta(); }
};

TEST_F(IBErrorTest, JoinsLinesWithCrLfAndDropsOnlyTheFinalFullStop) {
  const ISC_STATUS status[] = {
      isc_arg_gds, isc_random, isc_arg_string, reinterpret_cast<ISC_STATUS>("first line."),
      isc_arg_gds, isc_random, isc_arg_string, reinterpret_cast<ISC_STATUS>("second."),
      isc_arg_end};
  EXPECT_EQ(ZpravaZeStatusu(status), "first line.\r\nsecond");
}

TEST_F(IBErrorTest, AddsNoCrLfAfterALineThatEndsWithALineFeed) {
  const ISC_STATUS status[] = {
      isc_arg_gds, isc_random, isc_arg_string, reinterpret_cast<ISC_STATUS>("one\n"),
      isc_arg_gds, isc_random, isc_arg_string, reinterpret_cast<ISC_STATUS>("two"),
      isc_arg_end};
  EXPECT_EQ(ZpravaZeStatusu(status), "one\ntwo");
}

TEST_F(IBErrorTest, ConvertsWindows1250TextToUtf8) {
  // "Chyba kůň" in Windows-1250, as an exception text arrives on a WIN1250 connection.
  const char text[] = "Chyba k\xF9\xF2";
  const ISC_STATUS status[] = {isc_arg_gds, isc_random, isc_arg_string,
                               reinterpret_cast<ISC_STATUS>(text), isc_arg_end};
  EXPECT_EQ(ZpravaZeStatusu(status), "Chyba kůň");
}

TEST_F(IBErrorTest, ErrorKeepsSqlCodeAndFirstEngineCode) {
  const ISC_STATUS status[] = {isc_arg_gds, isc_lock_conflict, isc_arg_gds, isc_deadlock,
                               isc_arg_end};
  try {
    VyhodIBError(status);
    FAIL() << "no error thrown";
  } catch (const tIBError& e) {
    EXPECT_EQ(e.IBErrorCode(), isc_lock_conflict);
    EXPECT_EQ(e.SQLCode(), -901);
    EXPECT_NE(std::string(e.what()).find("lock conflict on no wait transaction"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace vendrel
