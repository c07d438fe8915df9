/*
 * Checks the percentage display byte by byte: the fixture gives a Console a temporary file as its
 * error stream, tests drive it through the callbacks or directly, and Written returns only what
 * was added since the last call. Calls that end the process run as death tests, and help-argument
 * matching is checked without a console.
 */
#include "frontend/console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "frontend/texts.h"

namespace {

// The exact bytes of WriteErase and of the tail of WritePercent; a change to either width must be
// made here too.
const std::string erase = std::string(16, ' ') + std::string(16, '\b');
const std::string back = std::string(8, '\b');

// Captures what the display writes to the error stream.
class ConsoleDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = std::tmpfile();
    ASSERT_NE(file_, nullptr);
    console_ = std::make_unique<Console>(true, file_);
    funcs_ = console_->Funcs();
  }
  void TearDown() override {
    // The console keeps a raw pointer to the file, so it goes before the file is closed.
    console_.reset();
    std::fclose(file_);
  }

  // Everything written since the last call.
  std::string Written() {
    // Flushing first lets ftell count all that was written; the bytes from read_ up to there are
    // the new ones.
    std::fflush(file_);
    long end = std::ftell(file_);
    std::string text(static_cast<size_t>(end - read_), '\0');
    std::fseek(file_, read_, SEEK_SET);
    size_t got = std::fread(text.data(), 1, text.size(), file_);
    text.resize(got);
    read_ = end;
    // The console writes through the same stream, so the position returns to the end; C also
    // demands a seek between reading and writing.
    std::fseek(file_, end, SEEK_SET);
    return text;
  }

  std::FILE *file_ = nullptr;
  long read_ = 0;
  std::unique_ptr<Console> console_;
  BuildFuncs funcs_{};
};

}  // namespace

TEST_F(ConsoleDisplay, ShowsBarOneAsASelfErasingPercentage) {
  EXPECT_EQ(funcs_.display_begin(funcs_.context, DisplayOneBar), 1);
  EXPECT_EQ(Written(), "");  // nothing to erase yet
  funcs_.display_bar_limit(funcs_.context, 1, 3);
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
    funcs_.display_bar_value(funcs_.context, 1, step.count);
    EXPECT_EQ(Written(), step.text) << "count " << step.count;
  }
  funcs_.display_bar_value(funcs_.context, 2, 1);  // bar 2 is never shown
  // Had this limit been taken for bar 1, 3 of 50 would print 6%; instead 3 of 3 is still 100 and
  // stays silent.
  funcs_.display_bar_limit(funcs_.context, 2, 50);
  funcs_.display_bar_value(funcs_.context, 1, 3);
  EXPECT_EQ(Written(), "");
  funcs_.display_end(funcs_.context);
  EXPECT_EQ(Written(), erase);
}

TEST_F(ConsoleDisplay, NewLimitShowsTheSamePercentageAgain) {
  console_->DisplayBegin(DisplayTwoBars);
  console_->BarLimit(1, 100);
  console_->BarValue(1, 42);
  // Without the new limit the second 42 would count as a repeat and print nothing.
  console_->BarLimit(1, 100);
  console_->BarValue(1, 42);
  EXPECT_EQ(Written(), "-- 42%--" + back + "-- 42%--" + back);
}

TEST_F(ConsoleDisplay, ZeroLimitShowsNothing) {
  console_->DisplayBegin(DisplayOneBar);
  console_->BarLimit(1, 0);
  // Counts above a zero limit do not end the process, since BarValue returns before that check.
  for (int count : {0, 1, 2}) console_->BarValue(1, count);
  EXPECT_EQ(Written(), "");
}

TEST_F(ConsoleDisplay, HiddenProgressWritesNothingAtAll) {
  // Replacing the console leaves funcs_.context pointing at the destroyed one, so this test calls
  // console_ directly.
  console_ = std::make_unique<Console>(false, file_);
  EXPECT_EQ(console_->DisplayBegin(DisplayTwoBars), 1);
  console_->BarLimit(1, 10);
  for (int count : {0, 5, 10}) console_->BarValue(1, count);
  console_->DisplayBegin(DisplayOneBar);
  console_->DisplayEnd();
  EXPECT_EQ(Written(), "");
}

TEST_F(ConsoleDisplay, UnknownKindIsRefusedAndSilencesTheBars) {
  console_->DisplayBegin(DisplayOneBar);
  console_->BarLimit(1, 4);
  EXPECT_EQ(console_->DisplayBegin(7), 0);
  EXPECT_EQ(Written(), erase);  // the previous display is erased first
  EXPECT_EQ(console_->display_kind(), 0);
  console_->BarLimit(1, 4);
  console_->BarValue(1, 2);
  console_->DisplayEnd();
  EXPECT_EQ(Written(), "");
}

TEST_F(ConsoleDisplay, BeginResetsTheLimit) {
  console_->DisplayBegin(DisplayOneBar);
  console_->BarLimit(1, 4);
  console_->DisplayBegin(DisplayTwoBars);
  Written();
  console_->BarValue(1, 2);  // no limit set in this display
  EXPECT_EQ(Written(), "");
}

TEST_F(ConsoleDisplay, HugeCountsDoNotOverflowThePercentage) {
  console_->DisplayBegin(DisplayOneBar);
  console_->BarLimit(1, 2000000000);
  console_->BarValue(1, 1000000000);
  EXPECT_EQ(Written(), "-- 50%--" + back);
}

TEST(ConsoleDeathTest, CountPastTheLimitEndsWithCodeFive) {
  // The statement runs in a child process, so its exit leaves the test program running.
  EXPECT_EXIT(
      {
        Console console(true, stderr);
        console.DisplayBegin(DisplayOneBar);
        console.BarLimit(1, 3);
        console.BarValue(1, 4);
      },
      ::testing::ExitedWithCode(5), "\nINTERNAL ERROR: Progress went past target !\n");
}

TEST(ConsoleDeathTest, FatalPrintsItsTextAsGiven) {
  // The %D sits in an argument, not in the format, so it must come out untouched; the asterisks
  // are escaped because the expectation is a regular expression.
  EXPECT_EXIT(ConsoleFail(stderr, "\nError: *** %s ***\n\n", "Lump A%DS"), ::testing::ExitedWithCode(5),
              "Error: \\*\\*\\* Lump A%DS \\*\\*\\*");
}

TEST(ConsoleTexts, HelpRequestsMatchLetterCaseExactly) {
  for (const char *arg : {"/?", "-h", "-help", "--help", "-HELP", "--HELP"})
    EXPECT_TRUE(IsHelpRequest(arg)) << arg;
  for (const char *arg : {"-Help", "-H", "--h", "help", "-help2", "/"})
    EXPECT_FALSE(IsHelpRequest(arg)) << arg;
}

// The callbacks reach their console through the context: two consoles keep
// apart what each has shown.
TEST_F(ConsoleDisplay, EachConsoleKeepsItsOwnDisplay) {
  // Both consoles write to one file, so the empty result below shows that this one stayed silent,
  // not that its text went elsewhere.
  Console other(true, file_);
  BuildFuncs other_funcs = other.Funcs();
  funcs_.display_begin(funcs_.context, DisplayOneBar);
  funcs_.display_bar_limit(funcs_.context, 1, 4);
  other_funcs.display_bar_limit(other_funcs.context, 1, 4);  // not begun: ignored
  other_funcs.display_bar_value(other_funcs.context, 1, 2);
  EXPECT_EQ(Written(), "");
  funcs_.display_bar_value(funcs_.context, 1, 2);
  EXPECT_EQ(Written(), "-- 50%--" + back);
  EXPECT_EQ(other.display_kind(), 0);
}
