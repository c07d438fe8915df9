/*
 * Checks level stepping, lump lookup and creation, GL markers and lump growth on small WADs
 * written to temporary files. The tests load a WAD through the fixture, step to a level with
 * NextLevel, and then work on that level's lumps through wad.level()->lumps. Some look at the
 * lists in memory, and one also saves the WAD and reads it back, to see where new lumps end up.
 */
#include "wad/level_lumps.h"

#include <gtest/gtest.h>

#include "base/report.h"
#include "test_host.h"
#include "wad/wad_file.h"
#include "wad/wad_reader.h"
#include "wad/wad_writer.h"
#include "wad_fixture.h"
#include "level/level.h"
#include "test_wad.h"

namespace {

struct LevelLumpsTest : ::testing::Test {
  // Must come before wad, which is built from it and so has to be destroyed first.
  TestHost host;
  TestWad wad{host};

  // MAP01 and MAP02 with other entries between and around them.
  void LoadTwoLevels() {
    // In the directory this gives PLAYPAL, MAP01, DEMO1, MAP02: the lumps of a level, the NODES
    // after MAP01 among them, hang on its marker instead.
    std::vector<FixtureLump> lumps = {{"PLAYPAL", {1, 2, 3}}};
    for (auto &lump : SquareRoom("MAP01")) lumps.push_back(lump);
    lumps.push_back({"NODES", {9, 9, 9, 9}});
    lumps.push_back({"DEMO1", {4}});
    for (auto &lump : SquareRoom("MAP02")) lumps.push_back(lump);
    std::string path = WriteTempWad(lumps);
    // A failed ASSERT leaves only this helper; the calling test goes on to its own asserts.
    ASSERT_EQ(wad.Load(path.c_str()), 0);
  }
};

TEST_F(LevelLumpsTest, StepsThroughTheLevels) {
  LoadTwoLevels();
  EXPECT_EQ(LevelCount(wad.wad), 2);
  ASSERT_TRUE(wad.NextLevel());
  EXPECT_EQ(wad.level()->level.name(), "MAP01");
  // A GL marker made for MAP01 is passed over on the way to MAP02.
  wad.level()->lumps->NewGLLump("GL_VERT");
  ASSERT_TRUE(wad.NextLevel());
  EXPECT_EQ(wad.level()->level.name(), "MAP02");
  EXPECT_FALSE(wad.NextLevel());
  EXPECT_EQ(wad.wad.current_level, nullptr);
  // Starting again begins at the first level.
  ASSERT_TRUE(wad.NextLevel());
  EXPECT_EQ(wad.level()->level.name(), "MAP01");
}

TEST_F(LevelLumpsTest, FindsTheCurrentLevelsLumps) {
  LoadTwoLevels();
  ASSERT_TRUE(wad.NextLevel());
  Lump *nodes = wad.level()->lumps->Find("NODES");
  ASSERT_NE(nodes, nullptr);
  EXPECT_EQ(nodes->data, (Bytes{9, 9, 9, 9}));
  EXPECT_EQ(wad.level()->lumps->Find("nodes"), nullptr);  // names compare exactly
  // DEMO1 follows MAP01's lumps in the file but is a directory entry of its own.
  EXPECT_EQ(wad.level()->lumps->Find("DEMO1"), nullptr);
  ASSERT_TRUE(wad.NextLevel());
  // Only MAP01 was given NODES, so a hit here would mean the search reached into another level.
  EXPECT_EQ(wad.level()->lumps->Find("NODES"), nullptr);
}

TEST_F(LevelLumpsTest, NewLevelLumpEmptiesOrAdds) {
  LoadTwoLevels();
  ASSERT_TRUE(wad.NextLevel());
  Lump *old_nodes = wad.level()->lumps->Find("NODES");
  Lump *nodes = wad.level()->lumps->NewLevelLump("NODES");
  EXPECT_EQ(nodes, old_nodes);
  EXPECT_EQ(nodes->length, 0);
  EXPECT_TRUE(nodes->data.empty());
  // 12 bytes of WAD header, 3 of PLAYPAL and 218 of the room; emptying the lump leaves start as it
  // was loaded.
  EXPECT_EQ(nodes->start, 12 + 3 + 218);  // keeps its place: after PLAYPAL and the room

  ASSERT_TRUE(wad.NextLevel());
  Lump *made = wad.level()->lumps->NewLevelLump("NODES");
  EXPECT_EQ(made, &wad.wad.current_level->level_lumps.front());
  // A lump made in memory has no place in the loaded file, nor yet in the written one.
  EXPECT_EQ(made->start, -1);
  EXPECT_EQ(made->out_start, -1);
  EXPECT_EQ(made->flags, 0);
  // Made after NODES, SSECTORS goes in front of it in the list; made still points to NODES, as
  // list nodes do not move.
  AddToLump(wad.level()->lumps->NewLevelLump("SSECTORS"), "ss", 2);
  AddToLump(made, "nodes", 5);

  std::string out = TempPath();
  ASSERT_EQ(wad.Save(out.c_str()), 0);
  WadImage image = ReadWadFile(out);
  std::vector<std::string> names = EntryNames(image);
  // The marker and its seven lumps: five from the room and the two made here. Those two stood at
  // the front of the list, yet are saved between VERTEXES and SECTORS.
  std::vector<std::string> map02(names.end() - 8, names.end());
  EXPECT_EQ(map02, (std::vector<std::string>{"MAP02", "THINGS", "LINEDEFS", "SIDEDEFS",
                                             "VERTEXES", "SSECTORS", "NODES", "SECTORS"}));
  EXPECT_EQ(image.entries.back().name, "SECTORS");
  EXPECT_EQ(FindEntry(image, "DEMO1")->data, Bytes{4});
}

TEST_F(LevelLumpsTest, NewGLLumpMakesOneMarker) {
  LoadTwoLevels();
  ASSERT_TRUE(wad.NextLevel());
  Lump *vert = wad.level()->lumps->NewGLLump("GL_VERT");
  AddToLump(vert, "abcd", 4);
  // The four bytes left length 4 and spare 252; asking again has to clear both and return the same
  // lump, not add a second.
  EXPECT_EQ(wad.level()->lumps->NewGLLump("GL_VERT"), vert);
  EXPECT_EQ(vert->length, 0);
  EXPECT_EQ(vert->spare, 0);

  // The marker joins the directory, right after the level's, when the
  // level is placed.
  EXPECT_EQ(std::next(wad.wad.directory.begin(), 2)->name, "DEMO1");
  wad.level()->lumps->PlaceGLMarker(wad.wad.directory);
  const LumpList &directory = wad.wad.directory;
  // Place 2, after PLAYPAL and MAP01, where DEMO1 stood until now.
  auto marker = std::next(directory.begin(), 2);
  EXPECT_EQ(std::prev(marker)->name, "MAP01");
  EXPECT_EQ(marker->name, "GL_MAP01");
  EXPECT_EQ(marker->flags, IsGLMarker);
  EXPECT_EQ(marker->start, -1);
  // The pointer set when the marker was made must still lead to it after the move into the
  // directory.
  EXPECT_EQ(wad.wad.current_level->gl_marker, &*marker);
  EXPECT_EQ(marker->gl_lumps.size(), 1u);
  // MAP01 fits in the marker's name, so its text is empty and AddToLump added nothing.
  EXPECT_TRUE(marker->data.empty());
  EXPECT_EQ(std::next(marker)->name, "DEMO1");
}

// Names past five characters do not fit after "GL_": the marker is
// GL_LEVEL and says in its text which level it belongs to.
TEST_F(LevelLumpsTest, LongLevelNamesGetAGLLevelMarker) {
  // MAP01, with five characters, is the longest that still fits; SKYMAP, with six, is past the
  // limit.
  const struct {
    const char *level;
    const char *marker;
    const char *text;
  } cases[] = {{"E1M1", "GL_E1M1", ""},
               {"MAP01", "GL_MAP01", ""},
               {"SKYMAP", "GL_LEVEL", "LEVEL=SKYMAP\n"},
               {"TITLEMAP", "GL_LEVEL", "LEVEL=TITLEMAP\n"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.level);
    std::string path = WriteTempWad(SquareRoom(c.level));
    ASSERT_EQ(wad.Load(path.c_str()), 0);
    ASSERT_TRUE(wad.NextLevel());
    wad.level()->lumps->NewGLLump("GL_VERT");
    wad.level()->lumps->PlaceGLMarker(wad.wad.directory);
    // The level's marker is the first directory entry here, so its GL marker is the second.
    const Lump &marker = *std::next(wad.wad.directory.begin());
    EXPECT_EQ(marker.name, c.marker);
    EXPECT_EQ(std::string(marker.data.begin(), marker.data.end()), c.text);
    EXPECT_EQ(marker.length, static_cast<int32_t>(std::string(c.text).size()));
    wad.Release();
  }
}

TEST_F(LevelLumpsTest, AddToLumpGrowsInSteps) {
  LoadTwoLevels();
  ASSERT_TRUE(wad.NextLevel());
  Lump *lump = wad.level()->lumps->NewLevelLump("REJECT");
  // Adding nothing returns before any room is made, so spare stays 0 instead of becoming 256.
  AddToLump(lump, "", 0);
  EXPECT_EQ(lump->length, 0);
  EXPECT_EQ(lump->spare, 0);

  Bytes expected;
  // 64 records of 4 bytes fill the first 256 bytes exactly, leaving no spare.
  for (int i = 0; i < 64; i++) {
    uint8_t record[4] = {static_cast<uint8_t>(i), 1, 2, 3};
    AddToLump(lump, record, 4);
    expected.insert(expected.end(), record, record + 4);
    if (i == 0) {
      EXPECT_EQ(lump->spare, 252);
      EXPECT_GE(lump->data.capacity(), 256u);
    }
  }
  EXPECT_EQ(lump->length, 256);
  EXPECT_EQ(lump->spare, 0);
  // With no spare left, these 4 bytes open a second step: 256 − 4 leaves 252, and the memory must
  // hold at least 256 + 256 = 512.
  AddToLump(lump, "wxyz", 4);
  expected.insert(expected.end(), {'w', 'x', 'y', 'z'});
  EXPECT_EQ(lump->length, 260);
  EXPECT_EQ(lump->spare, 252);
  EXPECT_GE(lump->data.capacity(), 512u);
  EXPECT_EQ(lump->data, expected);

  // A block larger than the step is taken whole.
  Bytes big(1000, 7);
  // 1000 is more than the 252 spare, which is dropped: the new room is exactly 1000 and is used
  // up, and the length becomes 260 + 1000.
  AddToLump(lump, big.data(), big.size());
  EXPECT_EQ(lump->length, 1260);
  EXPECT_EQ(lump->spare, 0);
}

TEST_F(LevelLumpsTest, LumpIsBlank) {
  struct Case {
    Bytes data;
    bool blank;
  };
  // The third case has its only nonzero byte at the end, so a check that stopped early would call
  // it blank.
  const std::vector<Case> cases = {
      {{}, true}, {Bytes(12, 0), true}, {{0, 0, 0, 1}, false}, {{5}, false}};
  LoadTwoLevels();
  ASSERT_TRUE(wad.NextLevel());
  for (const auto &c : cases) {
    // From the second round on this is the same lump emptied, so no bytes of the case before
    // remain.
    Lump *segs = wad.level()->lumps->NewLevelLump("SEGS");
    AddToLump(segs, c.data.data(), c.data.size());
    EXPECT_EQ(LumpIsBlank(segs), c.blank) << testing::PrintToString(c.data);
  }
}

}  // namespace
