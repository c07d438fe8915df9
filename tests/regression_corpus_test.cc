// Every file of tests/regression is an input that once crashed, hung or
// misbehaved. Each must now end with RunBuild returning (any result), the run
// released, and no output left behind on failure. A file may come with
// <name>.args: command-line options, one a line, for its build.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/report.h"
#include "engine/tarvik.h"
#include "level/level.h"
#include "test_host.h"
#include "wad_fixture.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> CorpusFiles() {
  std::vector<fs::path> files;
  for (const auto &entry : fs::directory_iterator(fs::path(TARVIK_SOURCE_DIR) / "tests/regression"))
    if (entry.is_regular_file() && entry.path().extension() != ".args" &&
        entry.path().filename() != "README")
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> OptionsFor(const fs::path &file) {
  std::vector<std::string> options;
  std::ifstream args(file.string() + ".args");
  for (std::string line; std::getline(args, line);)
    if (!line.empty()) options.push_back(line);
  return options;
}

bool LevelIsEmpty() {
  const Level &level = CurrentLevel();
  return !level.vertices.count() && !level.linedefs.count() && !level.sidedefs.count() &&
         !level.sectors.count() && !level.segs.count() && !level.subsectors.count() &&
         !level.nodes.count() && !level.vertex_tips.count();
}

TEST(RegressionCorpusTest, EveryInputEndsCleanly) {
  const std::vector<fs::path> files = CorpusFiles();
  ASSERT_FALSE(files.empty());
  for (const fs::path &file : files) {
    SCOPED_TRACE(file.filename().string());
    std::vector<std::string> options = OptionsFor(file);
    const bool gwa = std::find(options.begin(), options.end(), "-forcegwa") != options.end();
    const std::string out = TempPath(gwa ? ".gwa" : ".wad");
    options.insert(options.end(), {file.string(), "-o", out});
    std::vector<const char *> args;
    for (const std::string &option : options) args.push_back(option.c_str());

    TestHost host;
    ASSERT_EQ(ParseOptions(host.info, host.comms, args.data(), static_cast<int>(args.size())),
              BuildSucceeded);
    ASSERT_EQ(ValidateSettings(host.info, host.comms), BuildSucceeded);
    int result = RunBuild(host.info, host.funcs, host.comms);
    EXPECT_FALSE(RunInProgress());
    EXPECT_TRUE(LevelIsEmpty());
    if (result != BuildSucceeded) {
      EXPECT_FALSE(host.comms.error_text.empty());
      EXPECT_FALSE(FileExists(out));
    }
  }
}

}  // namespace
