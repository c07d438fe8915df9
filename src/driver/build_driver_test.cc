
/*
 * Exercises RunBuild from end to end. The tests call it through the BuildDriverTest fixture, then
 * check the return code, the messages and display calls the host recorded, and the files left on
 * disk. GoogleTest makes a new fixture for each test, but the Run calls within one test share one
 * host and one BuildInfo, so options and recorded calls carry over from run to run. Tests that
 * follow the order of the display calls set threads to 1, which has the levels built one after the
 * other.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "base/report.h"
#include "real_wads.h"
#include "test_host.h"
#include "wad/wad_file.h"
#include "wad_fixture.h"

namespace {

struct BuildDriverTest : ::testing::Test {
  TestHost host;
  BuildInfo info;
  // Sets the two paths alone, so an option placed in info holds for later runs of the same test as
  // well.
  int Run(const std::string &in, const std::string &out) {
    info.input_path = in;
    info.output_path = out;
    return RunBuild(info, host.funcs, host.comms);
  }
};

// Joins the lumps of one square room for each name, in the order given.
std::vector<FixtureLump> Levels(std::initializer_list<const char *> names) {
  std::vector<FixtureLump> lumps;
  for (const char *name : names)
    for (auto &lump : SquareRoom(name)) lumps.push_back(lump);
  return lumps;
}

bool Contains(const std::vector<std::string> &calls, const std::string &call) {
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

TEST_F(BuildDriverTest, RefusesMissingNamesAndNothingToDo) {
  struct Case {
    const char *in;
    const char *out;
    int skip_both;
    std::string error;
  };
  // The last case names an input that does not exist. Its error is still about the options, which
  // shows that they are checked before the file is opened.
  const std::vector<Case> cases = {
      {"", "out.wad", 0, "INTERNAL ERROR: Missing in/out filename !"},
      {"in.wad", "", 0, "INTERNAL ERROR: Missing in/out filename !"},
      {"no-such-input.wad", "out.wad", 1, "-nonormal and -nogl specified: nothing to do !"},
  };
  for (const auto &c : cases) {
    info.skip_normal_nodes = info.skip_gl_nodes = c.skip_both;
    EXPECT_EQ(Run(c.in, c.out), BuildArgsRejected);
    EXPECT_EQ(host.comms.error_text, c.error);
  }
  EXPECT_TRUE(host.display.empty());
}

TEST_F(BuildDriverTest, AWadWithoutLevelsBuildsNothing) {
  std::string in = WriteTempWad({{"PLAYPAL", {1, 2, 3}}, {"DEMO1", {}}});
  TempFolder folder;
  EXPECT_EQ(Run(in, folder.File("out.wad")), BuildFailed);
  EXPECT_EQ(host.comms.error_text, "No levels found in wad !");
  EXPECT_TRUE(folder.Listing().empty());  // no output, no temporary file
  // "begin 1" opens the two-bar display of the build, which a run without levels must not reach.
  // It must not print its totals either.
  EXPECT_FALSE(Contains(host.display, "begin 1"));
  EXPECT_EQ(host.CountMessages("Total"), 0);
}

TEST_F(BuildDriverTest, ReadFailuresEndTheRunAndLeaveNothingBehind) {
  TempFolder folder;
  std::string out = folder.File("out.wad");
  // The 12 bytes are a header: the magic, a count of 0 and a directory offset of 12. The wrong
  // magic ends the run by an ordinary return code, not by a fatal error.
  std::string bad_magic = WriteTempFile({'W', 'A', 'D', '2', 0, 0, 0, 0, 12, 0, 0, 0});
  EXPECT_EQ(Run(bad_magic, out), BuildReadFailed);
  EXPECT_EQ(host.comms.error_text, bad_magic + " does not appear to be a wad file : bad magic");

  // A fatal error unwinds the run; the next run starts from scratch.
  Bytes cut_short{'P', 'W', 'A', 'D', 100, 0, 0, 0, 12, 0, 0, 0};
  // The header promises 100 directory entries at offset 12, just where the file ends. That is a
  // fatal error, so the code is BuildFailed and not BuildReadFailed.
  EXPECT_EQ(Run(WriteTempFile(cut_short), out), BuildFailed);
  EXPECT_EQ(host.comms.error_text, "Trouble reading wad directory : unexpected end of file");
  EXPECT_EQ(host.fatal,
            "\nError: *** Trouble reading wad directory : unexpected end of file ***\n\n");
  EXPECT_TRUE(folder.Listing().empty());

  // After the fatal error a readable WAD gets as far as the level count, so nothing of the failed
  // run stands in its way.
  EXPECT_EQ(Run(WriteTempWad({{"PLAYPAL", {1}}}), out), BuildFailed);
  EXPECT_EQ(host.comms.error_text, "No levels found in wad !");
  EXPECT_TRUE(folder.Listing().empty());
}

TEST_F(BuildDriverTest, ShowsTheBuildOfThreeLevels) {
  std::string in = WriteTempWad(Levels({"MAP01", "MAP02", "MAP03"}));
  std::string out = TempPath();
  info.threads = 1;  // the bars of a build on several threads: LevelWorkers tests
  ASSERT_EQ(Run(in, out), BuildSucceeded) << host.comms.error_text << host.fatal;

  const auto &calls = host.display;
  // The search passes over whatever was shown before the display of the build opened.
  auto begin = std::find(calls.begin(), calls.end(), "begin 1");
  ASSERT_NE(begin, calls.end());
  // Bar 2 has 10 steps for each of the three levels, hence its limit of 30.
  EXPECT_EQ(std::vector<std::string>(begin, begin + 8),
            (std::vector<std::string>{"begin 1", "title Tarvik Build Progress",
                                      "text 2 File: " + in, "limit 2 30", "value 2 0",
                                      "limit 1 100", "value 1 0",
                                      "text 1 Building normal and GL nodes on MAP01"}));
  // Bar 2 follows bar 1 within a level and lands on 10 x levels done.
  int done = 0, bar1 = 0;
  std::vector<int> level_ends;
  auto end = std::find(begin, calls.end(), "end");
  // begin + 5 is the first "limit 1 100", so the loop starts past the opening "value 2 0", which
  // belongs to no level.
  for (auto it = begin + 5; it != end; ++it) {
    int value;
    if (std::sscanf(it->c_str(), "value 1 %d", &value) == 1) {
      bar1 = value;
    } else if (std::sscanf(it->c_str(), "value 2 %d", &value) == 1) {
      // With done at 0, a value of 10 can mean that bar 1 stands at 100 or that the level has
      // ended. It counts as the end when the next call opens another level or closes the display.
      if (value == 10 * (done + 1) && (it + 1 == end || *(it + 1) == "limit 1 100")) {
        level_ends.push_back(value);
        done++;
      } else {
        // With one level done and bar 1 at 57, bar 2 must show 10 + 57 / 10 = 15.
        EXPECT_EQ(value, 10 * done + bar1 / 10) << *it;
      }
    }
  }
  EXPECT_EQ(level_ends, (std::vector<int>{10, 20, 30}));
  // The totals are printed after the save, so they are the last two messages of the run.
  EXPECT_EQ(host.messages[host.messages.size() - 2], "\nTotal serious warnings: 0\n");
  EXPECT_EQ(host.messages.back(), "Total minor warnings: 0\n");

  WadImage image = ReadWadFile(out);
  for (const char *name : {"MAP01", "GL_MAP01", "MAP02", "GL_MAP02", "MAP03", "GL_MAP03"})
    EXPECT_NE(FindEntry(image, name), nullptr) << name;
}

// With -maps the bars count the selected levels alone.
TEST_F(BuildDriverTest, ProgressCountsTheSelectedLevelsOnly) {
  std::string in = WriteTempWad(Levels({"MAP01", "MAP02", "MAP03"}));
  std::string out = TempPath();
  info.threads = 1;
  // "*2" matches MAP02, but "E?M?" matches none of the three names. One pattern without a match is
  // enough to stop the run before it builds a level.
  info.level_patterns = "*2,E?M?";
  ASSERT_EQ(Run(in, out), BuildFailed);
  EXPECT_EQ(host.comms.error_text, "No level matches E?M?");
  EXPECT_FALSE(FileExists(out));

  info.level_patterns = "*2";
  ASSERT_EQ(Run(in, out), BuildSucceeded) << host.comms.error_text << host.fatal;
  std::vector<std::string> bar_texts;
  // The display still holds the calls of the refused run, so the exact list below also shows that
  // this run set no limit for bar 2. A result of 0 from rfind means that the call begins with the
  // given text.
  for (const auto &call : host.display)
    if (call.rfind("text 1 Building", 0) == 0 || call.rfind("limit 2 ", 0) == 0)
      bar_texts.push_back(call);
  EXPECT_EQ(bar_texts, (std::vector<std::string>{"limit 2 10",
                                                 "text 1 Building normal and GL nodes on MAP02"}));
  WadImage image = ReadWadFile(out);
  EXPECT_NE(FindEntry(image, "GL_MAP02"), nullptr);
  EXPECT_EQ(FindEntry(image, "GL_MAP01"), nullptr);
  EXPECT_EQ(FindEntry(image, "GL_MAP03"), nullptr);
}

TEST_F(BuildDriverTest, ACancelStopsTheRunBeforeAnythingIsWritten) {
  std::string in = WriteTempWad(Levels({"MAP01", "MAP02", "MAP03"}));
  TempFolder folder;
  info.threads = 1;
  // Cancels from inside the build: when the latest display call is the heading of MAP02, MAP01 is
  // done and MAP02 has just begun. The lambda captures nothing and finds the host through context.
  host.funcs.tick = [](void *context) {
    TestHost &host = *static_cast<TestHost *>(context);
    if (!host.display.empty() && host.display.back().find("on MAP02") != std::string::npos)
      host.comms.cancel_requested = 1;
  };
  EXPECT_EQ(Run(in, folder.File("out.wad")), BuildCancelled);
  EXPECT_TRUE(folder.Listing().empty());  // no output, no temporary file
  EXPECT_FALSE(Contains(host.display, "title Tarvik Writing Wad"));
  // The totals are printed for a cancelled run too.
  EXPECT_EQ(host.CountMessages("Total serious warnings"), 1);
  EXPECT_EQ(host.CountMessages("on MAP03"), 0);
}

// A host may cancel before the run begins (a second click on "stop" while
// the build is being started): the run must not forget it.
TEST_F(BuildDriverTest, ACancelSentBeforeTheRunStopsIt) {
  std::string in = WriteTempWad(Levels({"MAP01", "MAP02"}));
  TempFolder folder;
  host.comms.cancel_requested = 1;
  EXPECT_EQ(Run(in, folder.File("out.wad")), BuildCancelled);
  EXPECT_TRUE(folder.Listing().empty());  // no output, no temporary file
  EXPECT_EQ(host.CountMessages("on MAP02"), 0);
  // The run leaves the flag as the host set it.
  EXPECT_EQ(host.comms.cancel_requested.load(), 1);
}

// Tells the lumps that belong to a level's data from those that have to pass through unchanged.
// GL_MAP01 and its like carry the level's name, so they are matched by their prefix.
bool IsBuiltLump(const std::string &name) {
  static const std::vector<std::string> names = {
      "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS", "NODES", "SECTORS",
      "REJECT", "BLOCKMAP", "BEHAVIOR", "SCRIPTS", "GL_VERT", "GL_SEGS", "GL_SSECT",
      "GL_NODES", "GL_PVS"};
  return std::find(names.begin(), names.end(), name) != names.end() ||
         name.rfind("GL_MAP", 0) == 0;
}

// A whole IWAD built: everything but the level lumps is written unchanged
// and in place, and each level has its lumps in table order.
TEST_F(BuildDriverTest, BuildsARealIWAD) {
  REQUIRE_REAL_WAD(in, "freedoom2.wad");
  std::string out = TempPath();
  ASSERT_EQ(Run(in, out), BuildSucceeded) << host.comms.error_text;
  WadImage before = ReadWadFile(in);
  WadImage after = ReadWadFile(out);
  EXPECT_EQ(after.magic, "IWAD");

  // These point into the entries of before and after, so neither image may change while the lists
  // are in use.
  std::vector<const WadEntry *> kept_before, kept_after;
  for (const auto &entry : before.entries)
    if (!IsBuiltLump(entry.name)) kept_before.push_back(&entry);
  const std::vector<std::string> order = {
      "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS", "NODES", "SECTORS",
      "REJECT", "BLOCKMAP", "GL_MAP", "GL_VERT", "GL_SEGS", "GL_SSECT", "GL_NODES", "GL_PVS"};
  int levels = 0;
  for (size_t i = 0; i < after.entries.size(); i++) {
    const WadEntry &entry = after.entries[i];
    // A level marker such as MAP01 is not a built lump, so it counts as kept and also ends the run
    // of lumps gathered below.
    if (!IsBuiltLump(entry.name)) {
      kept_after.push_back(&entry);
      continue;
    }
    // THINGS is the first lump after the marker, and the whole level is checked from there. Its
    // other lumps were gathered with it and are passed over here.
    if (entry.name != "THINGS") continue;
    levels++;
    std::vector<std::string> lumps;
    // A name such as GL_MAP01 is cut to GL_MAP, so that one expected list serves all the levels.
    for (size_t j = i; j < after.entries.size() && IsBuiltLump(after.entries[j].name); j++)
      lumps.push_back(after.entries[j].name.rfind("GL_MAP", 0) == 0 ? "GL_MAP"
                                                                    : after.entries[j].name);
    EXPECT_EQ(lumps, order) << "level before entry " << i;
  }
  EXPECT_EQ(levels, 32);
  // A different count ends the test here, as the loop below uses one index for both lists.
  ASSERT_EQ(kept_before.size(), kept_after.size());
  for (size_t i = 0; i < kept_before.size(); i++) {
    EXPECT_EQ(kept_after[i]->name, kept_before[i]->name);
    EXPECT_EQ(kept_after[i]->data, kept_before[i]->data) << kept_after[i]->name;
  }
}

}  // namespace
