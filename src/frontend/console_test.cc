#include "frontend/console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "frontend/texts.h"

namespace {

const std::string erase = std::string(16, ' ') + std::string(16, '\b');
const std::string back = std::string(8, '\b');

// Captures what the display writes to the error stream.
class ConsoleDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = std::tmpfile();
    ASSERT_NE(file_, nullptr);
    console_errors = file_;
    console_display_kind = 0;
    console_bar_limit = 0;
    console_last_percent = 0;
    progress_hidden = 0;
  }
  void TearDown() override {
    console_errors = stderr;
    std::fclose(file_);
  }

  // Everything written since the last call.
  std::string Written() {
    std::fflush(file_);
    long end = std::ftell(file_);
    std::string text(static_cast<size_t>(end - read_), '\0');
    std::fseek(file_, read_, SEEK_SET);
    size_t got = std::fread(text.data(), 1, text.size(), file_);
    text.resize(got);
    read_ = end;
    std::fseek(file_, end, SEEK_SET);
    return text;
  }

  std::FILE *file_ = nullptr;
  long read_ = 0;
};

}  // namespace

TEST_F(ConsoleDisplay, ShowsBarOneAsASelfErasingPercentage) {
  EXPECT_EQ(ConsoleFuncs.display_begin(DisplayOneBar), 1);
  EXPECT_EQ(Written(), "");  // nothing to erase yet
  ConsoleFuncs.display_bar_limit(1, 3);
  const struct {
    int count;
    std::string text;
  } steps[] = {
      {0, erase},
      {1, "-- 33%--" + back},
      {1, ""},  // a repeated count writes nothing
      {2, "-- 66%--" + back},
      {3, "--100%--" + back},
  };
  for (const auto &step : steps) {
    ConsoleFuncs.display_bar_value(1, step.count);
    EXPECT_EQ(Written(), step.text) << "count " << step.count;
  }
  ConsoleFuncs.display_bar_value(2, 1);  // bar 2 is never shown
  ConsoleFuncs.display_bar_limit(2, 50);
  ConsoleFuncs.display_bar_value(1, 3);
  EXPECT_EQ(Written(), "");
  ConsoleFuncs.display_end();
  EXPECT_EQ(Written(), erase);
}

TEST_F(ConsoleDisplay, NewLimitShowsTheSamePercentageAgain) {
  ConsoleDisplayBegin(DisplayTwoBars);
  ConsoleBarLimit(1, 100);
  ConsoleBarValue(1, 42);
  ConsoleBarLimit(1, 100);
  ConsoleBarValue(1, 42);
  EXPECT_EQ(Written(), "-- 42%--" + back + "-- 42%--" + back);
}

TEST_F(ConsoleDisplay, ZeroLimitShowsNothing) {
  ConsoleDisplayBegin(DisplayOneBar);
  ConsoleBarLimit(1, 0);
  for (int count : {0, 1, 2}) ConsoleBarValue(1, count);
  EXPECT_EQ(Written(), "");
}

TEST_F(ConsoleDisplay, HiddenProgressWritesNothingAtAll) {
  progress_hidden = 1;
  EXPECT_EQ(ConsoleDisplayBegin(DisplayTwoBars), 1);
  ConsoleBarLimit(1, 10);
  for (int count : {0, 5, 10}) ConsoleBarValue(1, count);
  ConsoleDisplayBegin(DisplayOneBar);
  ConsoleDisplayEnd();
  EXPECT_EQ(Written(), "");
}

TEST_F(ConsoleDisplay, UnknownKindIsRefusedAndSilencesTheBars) {
  ConsoleDisplayBegin(DisplayOneBar);
  ConsoleBarLimit(1, 4);
  EXPECT_EQ(ConsoleDisplayBegin(7), 0);
  EXPECT_EQ(Written(), erase);  // the previous display is erased first
  EXPECT_EQ(console_display_kind, 0);
  ConsoleBarLimit(1, 4);
  ConsoleBarValue(1, 2);
  ConsoleDisplayEnd();
  EXPECT_EQ(Written(), "");
}

TEST_F(ConsoleDisplay, BeginResetsTheLimit) {
  ConsoleDisplayBegin(DisplayOneBar);
  ConsoleBarLimit(1, 4);
  ConsoleDisplayBegin(DisplayTwoBars);
  Written();
  ConsoleBarValue(1, 2);  // no limit set in this display
  EXPECT_EQ(Written(), "");
}

TEST_F(ConsoleDisplay, HugeCountsDoNotOverflowThePercentage) {
  ConsoleDisplayBegin(DisplayOneBar);
  ConsoleBarLimit(1, 2000000000);
  ConsoleBarValue(1, 1000000000);
  EXPECT_EQ(Written(), "-- 50%--" + back);
}

TEST(ConsoleDeathTest, CountPastTheLimitEndsWithCodeFive) {
  EXPECT_EXIT(
      {
        ConsoleDisplayBegin(DisplayOneBar);
        ConsoleBarLimit(1, 3);
        ConsoleBarValue(1, 4);
      },
      ::testing::ExitedWithCode(5), "\nINTERNAL ERROR: Progress went past target !\n");
}

TEST(ConsoleDeathTest, FatalPrintsItsTextAsGiven) {
  EXPECT_EXIT(ConsoleFatal("\nError: *** %s ***\n\n", "Lump A%DS"), ::testing::ExitedWithCode(5),
              "Error: \\*\\*\\* Lump A%DS \\*\\*\\*");
}

TEST(ConsoleTexts, HelpRequestsMatchLetterCaseExactly) {
  for (const char *arg : {"/?", "-h", "-help", "--help", "-HELP", "--HELP"})
    EXPECT_TRUE(IsHelpRequest(arg)) << arg;
  for (const char *arg : {"-Help", "-H", "--h", "help", "-help2", "/"})
    EXPECT_FALSE(IsHelpRequest(arg)) << arg;
}
