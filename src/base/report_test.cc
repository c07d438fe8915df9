#include "base/report.h"

#include <gtest/gtest.h>

#include "base/text.h"
#include "test_host.h"
#include "test_world.h"

TEST(Report, MinorWarningIsCountedButSilentWithoutWarn) {
  TestHost host;
  TestReport().MinorWarning("quiet %d\n", 1);
  EXPECT_EQ(MinorWarnings(), 1);
  EXPECT_TRUE(TestHost::messages.empty());
  host.info.show_minor_warnings = 1;
  TestReport().MinorWarning("loud %d\n", 2);
  EXPECT_EQ(MinorWarnings(), 2);
  ASSERT_EQ(TestHost::messages.size(), 1u);
  EXPECT_EQ(TestHost::messages[0], "Warning: loud 2\n");
}

TEST(Report, TextsReachTheHostAsArguments) {
  TestHost host;
  TestReport().Message("Lump %s\n", "A%DS");
  TestReport().Warning("Lump %s\n", "A%DS");
  EXPECT_EQ(TestHost::messages[0], "Lump A%DS\n");
  EXPECT_EQ(TestHost::messages[1], "Warning: Lump A%DS\n");
  EXPECT_EQ(SeriousWarnings(), 1);
}

TEST(Report, LongMessagesAreNotCut) {
  TestHost host;
  std::string name(5000, 'x');
  TestReport().Message("<%s>", name.c_str());
  EXPECT_EQ(TestHost::messages[0].size(), 5002u);
}

TEST(Report, FatalAndInternalErrorsUseTheirFrames) {
  TestHost host;
  EXPECT_FATAL(FailFatal("Couldn't find any %s", "Vertices"));
  EXPECT_EQ(TestHost::fatal, "\nError: *** Couldn't find any Vertices ***\n\n");
  EXPECT_FATAL(FailInternal("Bad %d", 3));
  EXPECT_EQ(TestHost::fatal, "\nINTERNAL ERROR: *** Bad 3 ***\n\n");
}

TEST(Text, CopyNStopsAtNulOrCount) {
  EXPECT_EQ(TextCopyN("VERTEXESxyz", 8), "VERTEXES");
  EXPECT_EQ(TextCopyN("ABCDEFGH", 8), "ABCDEFGH");
  const char starts_with_nul[8] = {0, 'A', 'B'};
  EXPECT_EQ(TextCopyN(starts_with_nul, 8), "");
  EXPECT_EQ(TextCopyN("MAP01\0\0\0", 8), "MAP01");
}

TEST(Text, CompareNoCase) {
  EXPECT_EQ(TextCompareNoCase("forcegwa", "FORCEGWA"), 0);
  EXPECT_NE(TextCompareNoCase("o", "output"), 0);
  EXPECT_LT(TextCompareNoCase("a", "B"), 0);
  EXPECT_GT(TextCompareNoCase("\xe9", "a"), 0);  // other bytes compare unsigned
}

TEST(Text, NextPowerOfTwo) {
  const int cases[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {1025, 2048}, {256, 256}};
  for (const auto &c : cases) EXPECT_EQ(NextPowerOfTwo(c[0]), c[1]) << c[0];
}
