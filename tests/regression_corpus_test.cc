// Every file of tests/regression is an input that once crashed, hung or
// misbehaved. Each has its expected result in the table below: the exit
// code the console program ends with (0 after a build, 5 after an error)
// and a message the run must report (the error, or a warning on the way).
// Every run must end with the run released; a failed one leaves no output
// behind, a successful one writes GL nodes that pass the GL output check. A
// file may come with <name>.args: command-line options, one a line, for its
// build.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/report.h"
#include <tarvik/tarvik.h>
#include "gl_output_check.h"
#include "level/level.h"
#include "test_host.h"
#include "wad_fixture.h"

namespace {

namespace fs = std::filesystem;

struct Expected {
  const char *file;
  int exit_code;
  const char *message;  // part of the error text, or of a message on success
};

const Expected kExpected[] = {
    {"hostile_crossed_walls.wad", 0, "Total serious warnings: 0"},
    {"hostile_hexen_without_things.wad", 0, "Total serious warnings: 0"},
    {"hostile_left_sides_only.wad", 0, "Linedef #0 has no right sidedef!"},
    {"hostile_missing_sidedef.wad", 5, "No such sidedef number #300"},
    {"hostile_sides_without_sector.wad", 0, "Bad sidedef on linedef #0"},
    {"hostile_thin_sliver_across_the_map.wad", 0, "Linedef #0 is VERY long"},
    {"hostile_two_lines_back_to_back.wad", 0, "Total serious warnings: 0"},
    {"hostile_unclosed_room.wad", 0, "Total serious warnings: 0"},
};

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  for (const auto &entry : fs::directory_iterator(fs::path(TARVIK_SOURCE_DIR) / "tests/regression"))
    if (entry.is_regular_file() && entry.path().extension() != ".args" &&
        entry.path().filename() != "README")
      files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  return files;
}

fs::path CorpusPath(const std::string &file) {
  return fs::path(TARVIK_SOURCE_DIR) / "tests/regression" / file;
}

std::vector<std::string> OptionsFor(const fs::path &file) {
  std::vector<std::string> options;
  std::ifstream args(file.string() + ".args");
  for (std::string line; std::getline(args, line);)
    if (!line.empty()) options.push_back(line);
  return options;
}

// A new file needs its expected result, and a result its file.
TEST(RegressionCorpusTest, EveryFileHasItsExpectedResult) {
  std::vector<std::string> listed;
  for (const Expected &e : kExpected) listed.push_back(e.file);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(CorpusFiles(), listed);
}

TEST(RegressionCorpusTest, EveryInputEndsAsExpected) {
  for (const Expected &expected : kExpected) {
    SCOPED_TRACE(expected.file);
    const fs::path file = CorpusPath(expected.file);
    std::vector<std::string> options = OptionsFor(file);
    const bool gwa = std::find(options.begin(), options.end(), "-forcegwa") != options.end();
    TempFolder folder;
    const std::string out_name = gwa ? "out.gwa" : "out.wad";
    const std::string out = folder.File(out_name);
    options.insert(options.end(), {file.string(), "-o", out});
    std::vector<const char *> args;
    for (const std::string &option : options) args.push_back(option.c_str());

    TestHost host;
    ASSERT_EQ(ParseOptions(host.info, host.comms, args.data(), static_cast<int>(args.size())),
              BuildSucceeded);
    ASSERT_EQ(ValidateSettings(host.info, host.comms), BuildSucceeded);
    const int result = RunBuild(host.info, host.funcs, host.comms);
    // The console program ends with 5 after any failed build.
    EXPECT_EQ(result == BuildSucceeded ? 0 : 5, expected.exit_code) << host.comms.error_text;
    if (result == BuildSucceeded) {
      EXPECT_GE(host.CountMessages(expected.message), 1) << host.AllMessages();
      const Bytes input = ReadFileBytes(file.string());
      const bool hexen = FindEntry(ReadWadFile(file.string()), "BEHAVIOR") != nullptr;
      EXPECT_EQ(CheckGLOutput(input, ReadFileBytes(out), hexen), "");
      EXPECT_EQ(folder.Listing(), std::vector<std::string>{out_name});  // no temporary file left
    } else {
      EXPECT_NE(host.comms.error_text.find(expected.message), std::string::npos)
          << host.comms.error_text;
      EXPECT_TRUE(folder.Listing().empty()) << "an output or a temporary file was left";
    }
  }
}

}  // namespace
