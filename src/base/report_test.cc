/*
 * Checks how reports count, frame and deliver their texts, using a TestHost that keeps what
 * arrives, and then the text and number helpers.
 */
#include "base/report.h"

#include <gtest/gtest.h>

#include "base/text.h"
#include "test_host.h"

TEST(Report, MinorWarningIsCountedButSilentWithoutWarn) {
  TestHost host;
  host.report.MinorWarning("quiet %d\n", 1);
  EXPECT_EQ(host.report.minor_warnings(), 1);
  EXPECT_TRUE(host.messages.empty());
  // Turned on after the report was made, yet the next call obeys it: the setting is looked up at
  // each call.
  host.info.show_minor_warnings = 1;
  host.report.MinorWarning("loud %d\n", 2);
  EXPECT_EQ(host.report.minor_warnings(), 2);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], "Warning: loud 2\n");
}

TEST(Report, TextsReachTheHostAsArguments) {
  TestHost host;
  host.report.Message("Lump %s\n", "A%DS");
  host.report.Warning("Lump %s\n", "A%DS");
  EXPECT_EQ(host.messages[0], "Lump A%DS\n");
  EXPECT_EQ(host.messages[1], "Warning: Lump A%DS\n");
  // Message leaves the count alone; the one comes from Warning.
  EXPECT_EQ(host.report.serious_warnings(), 1);
}

TEST(Report, LongMessagesAreNotCut) {
  TestHost host;
  std::string name(5000, 'x');
  host.report.Message("<%s>", name.c_str());
  // 5000 characters and two brackets, well past the 1024-byte first buffer in FormatList.
  EXPECT_EQ(host.messages[0].size(), 5002u);
}

TEST(Report, FatalAndInternalErrorsUseTheirFrames) {
  TestHost host;
  EXPECT_FATAL(host, FailFatal("Couldn't find any %s", "Vertices"));
  EXPECT_EQ(host.fatal, "\nError: *** Couldn't find any Vertices ***\n\n");
  EXPECT_FATAL(host, FailInternal("Bad %d", 3));
  EXPECT_EQ(host.fatal, "\nINTERNAL ERROR: *** Bad 3 ***\n\n");
}

TEST(Text, CopyNStopsAtNulOrCount) {
  // No NUL among the first 8 characters, so the count ends the copy.
  EXPECT_EQ(TextCopyN("VERTEXESxyz", 8), "VERTEXES");
  EXPECT_EQ(TextCopyN("ABCDEFGH", 8), "ABCDEFGH");
  const char starts_with_nul[8] = {0, 'A', 'B'};
  EXPECT_EQ(TextCopyN(starts_with_nul, 8), "");
  EXPECT_EQ(TextCopyN("MAP01\0\0\0", 8), "MAP01");
}

TEST(Text, CompareNoCase) {
  EXPECT_EQ(TextCompareNoCase("forcegwa", "FORCEGWA"), 0);
  // A prefix is not a match: the NUL of "o" meets the U of "output".
  EXPECT_NE(TextCompareNoCase("o", "output"), 0);
  EXPECT_LT(TextCompareNoCase("a", "B"), 0);
  // 0xE9 is 233 unsigned, above 65 for A; as a signed char it would be negative.
  EXPECT_GT(TextCompareNoCase("\xe9", "a"), 0);  // other bytes compare unsigned
}

TEST(Text, NextPowerOfTwo) {
  const int cases[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {1025, 2048}, {256, 256}};
  for (const auto &c : cases) EXPECT_EQ(NextPowerOfTwo(c[0]), c[1]) << c[0];
}
