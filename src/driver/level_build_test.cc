/*
 * Checks which lumps a level's build writes, keeps or leaves out under each setting, mostly by
 * running whole builds on small one-room WADs. The fixture's Build writes the lumps to a temporary
 * WAD, validates the settings, runs the build and reads the result into out, while host records
 * messages and display calls. Tests set info before calling Build and then compare lumps and
 * messages. Two tests skip the full build and call NormalNodesPresent or ReadLevelMap on a loaded
 * level.
 */
#include "driver/level_build.h"

#include <gtest/gtest.h>

#include "base/report.h"
#include "level/level.h"
#include "test_host.h"
#include "wad/wad_reader.h"
#include "wad_fixture.h"
#include "test_wad.h"

namespace {

const char *const kGLLumps[] = {"GL_VERT", "GL_SEGS", "GL_SSECT", "GL_NODES", "GL_PVS"};

// The square room with a fifth vertex that no linedef uses, so that pruning
// shows in VERTEXES.
std::vector<FixtureLump> Room(std::initializer_list<FixtureLump> extra = {}) {
  std::vector<FixtureLump> lumps = SquareRoom();
  // Five vertices of 4 bytes make 20 bytes; a pruned VERTEXES has 16.
  for (auto &lump : lumps)
    if (lump.name == "VERTEXES") lump.data = Records({lump.data, VertexRecord(900, 900)});
  lumps.insert(lumps.end(), extra.begin(), extra.end());
  return lumps;
}

// Normal nodes as a level that was built before carries them (the contents
// only need to be non-blank).
const Bytes kOldSegs = {1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const Bytes kOldSubsecs = {1, 0, 0, 0};
std::vector<FixtureLump> RoomWithNodes(const Bytes &nodes = Bytes(28, 3),
                                       const Bytes &segs = kOldSegs) {
  return Room({{"SEGS", segs}, {"SSECTORS", kOldSubsecs}, {"NODES", nodes}});
}

// info and host live as long as the test, so settings and recorded messages carry over from one
// Build to the next within it.
struct LevelSequenceTest : testing::Test {
  TestHost host;
  BuildInfo info;
  WadImage out;

  // Builds the lumps as MAP01 with the settings in `info`.
  void Build(const std::vector<FixtureLump> &lumps, const char *out_suffix = ".wad") {
    std::vector<FixtureLump> all;
    // The marker is added only when the caller's lumps do not start with one. front() needs a
    // non-empty list.
    if (lumps.front().name != "MAP01") all.push_back({"MAP01", {}});
    all.insert(all.end(), lumps.begin(), lumps.end());
    info.input_path = WriteTempWad(all);
    // The suffix matters: the GWA test turns on no switch and gets a GWA file by passing ".gwa"
    // here.
    info.output_path = TempPath(out_suffix);
    ASSERT_EQ(ValidateSettings(info, host.comms), BuildSucceeded) << host.comms.error_text;
    ASSERT_EQ(RunBuild(info, host.funcs, host.comms), BuildSucceeded) << host.comms.error_text;
    out = ReadWadFile(info.output_path);
  }

  bool Has(const char *name) const { return FindEntry(out, name) != nullptr; }
  // A missing lump and an empty one both give empty bytes, so a test that must tell them apart
  // also asks Has.
  Bytes Data(const char *name) const {
    const WadEntry *entry = FindEntry(out, name);
    return entry ? entry->data : Bytes{};
  }
  // The heading goes out twice, as a message with blank lines around it and as the text of bar 1,
  // and both must name the level.
  void ExpectHeading(const std::string &heading) {
    EXPECT_EQ(host.CountMessages("\n\n" + heading + " on MAP01\n\n"), 1) << heading;
    EXPECT_NE(std::find(host.display.begin(), host.display.end(),
                        "text 1 " + heading + " on MAP01"),
              host.display.end());
  }
};

struct Mode {
  const char *name;
  bool nodes_present;
  // A pointer to a BuildInfo member lets each row of the table name its switch; null leaves the
  // settings at their defaults.
  int BuildInfo::*option;  // a switch turned on, or none
  const char *heading;
  bool gl_written;
  bool normal_written;  // map lumps (pruned) and normal nodes rewritten
};

class ModeTest : public LevelSequenceTest, public testing::WithParamInterface<Mode> {};

// Each row is checked from both sides: lumps the mode asks for must be new, and the others must be
// absent or unchanged. Pruning goes with the normal nodes, because it renumbers records that the
// old SEGS would still refer to.
TEST_P(ModeTest, WritesWhatTheModeAsksFor) {
  const Mode &m = GetParam();
  if (m.option) info.*m.option = 1;
  Build(m.nodes_present ? RoomWithNodes() : Room());

  ExpectHeading(m.heading);
  for (const char *name : kGLLumps) {
    EXPECT_EQ(Has(name), m.gl_written) << name;
  }
  if (m.gl_written) {
    // GL_PVS is written as an empty lump along with the other GL lumps.
    EXPECT_EQ(FindEntry(out, "GL_PVS")->length, 0);
  }

  if (m.normal_written) {
    // The unused fifth vertex is gone and the other four keep their order.
    EXPECT_EQ(Data("VERTEXES"), Records({VertexRecord(0, 0), VertexRecord(0, 256),
                                         VertexRecord(256, 256), VertexRecord(256, 0)}));
    EXPECT_EQ(host.CountMessages("Pruned 1 unused vertices"), 1);
    EXPECT_TRUE(Has("SEGS") && Has("SSECTORS") && Has("NODES"));
    // With ForceNormal the input already had SEGS, so their presence alone would prove nothing.
    EXPECT_NE(Data("SEGS"), kOldSegs);
  } else {
    // All five records are still there, 5 x 4 bytes, as nothing was pruned.
    EXPECT_EQ(Data("VERTEXES").size(), 20u);
    EXPECT_EQ(host.CountMessages("Pruned"), 0);
    if (m.nodes_present) {
      EXPECT_EQ(Data("SEGS"), kOldSegs);
    }
  }
  // BLOCKMAP and REJECT do not depend on the node modes; a WAD output gets them even when no nodes
  // are built. One sector needs a single bit, which fills one zero byte.
  EXPECT_TRUE(Has("BLOCKMAP"));
  EXPECT_EQ(Data("REJECT"), Bytes{0});
}

// Normal nodes are built when rebuild_normal_nodes is set, or when the level has none and
// skip_normal_nodes is off. So NodesPresent builds GL nodes only, and adding skip_gl_nodes to it,
// as in Nothing, leaves no nodes to build.
INSTANTIATE_TEST_SUITE_P(
    Table, ModeTest,
    testing::Values(
        Mode{"NoNodes", false, nullptr, "Building normal and GL nodes", true, true},
        Mode{"NoNodesNoGL", false, &BuildInfo::skip_gl_nodes, "Building normal nodes only", false,
             true},
        Mode{"NodesPresent", true, nullptr, "Building GL nodes", true, false},
        Mode{"ForceNormal", true, &BuildInfo::rebuild_normal_nodes,
             "Building normal and GL nodes", true, true},
        Mode{"NoNormal", false, &BuildInfo::skip_normal_nodes, "Building GL nodes", true, false},
        Mode{"Nothing", true, &BuildInfo::skip_gl_nodes, "Building _nothing_", false, false}),
    [](const auto &info) { return std::string(info.param.name); });

// NODES only has to exist, while SEGS and SSECTORS must also hold a non-zero byte. The failing
// cases have, in turn, SEGS of zeros, empty SEGS, no SSECTORS and no NODES.
TEST_F(LevelSequenceTest, NormalNodesPresentNeedsDataInSegsAndSubsectors) {
  struct Case {
    std::vector<FixtureLump> lumps;
    bool present;
  } cases[] = {
      {RoomWithNodes(), true},
      {RoomWithNodes(Bytes{}), true},  // an empty NODES lump still counts
      {RoomWithNodes(Bytes(28, 3), Bytes(12, 0)), false},
      {RoomWithNodes(Bytes(28, 3), Bytes{}), false},
      {Room({{"SEGS", kOldSegs}, {"NODES", Bytes(28, 3)}}), false},
      {Room({{"SEGS", kOldSegs}, {"SSECTORS", kOldSubsecs}}), false},
  };
  for (size_t i = 0; i < std::size(cases); i++) {
    SCOPED_TRACE(i);
    TestWad wad(host);
    TestLevel *level = LoadFixtureLevel(wad, cases[i].lumps);
    ASSERT_TRUE(level);
    EXPECT_EQ(NormalNodesPresent(*level->lumps), cases[i].present);
  }
}

// The V1 form stores plain vertex records, where the later forms pass a magic for the start of
// GL_VERT. With no GL vertices the lump is therefore empty, and Has shows that it was still
// written.
TEST_F(LevelSequenceTest, V1WritesGLVertsWithoutMagic) {
  info.v1_gl_vertices = 1;
  Build(Room());
  EXPECT_TRUE(Has("GL_VERT"));
  EXPECT_EQ(Data("GL_VERT"), Bytes{});  // a square room needs no new vertex
  EXPECT_TRUE(Has("SEGS"));
}

// Normal nodes are rebuilt here, which would otherwise prune the map, so the fifth vertex survives
// only because of prune_nothing.
TEST_F(LevelSequenceTest, NoPruneKeepsEveryRecord) {
  info.prune_nothing = 1;
  Build(Room());
  ExpectHeading("Building normal and GL nodes");
  EXPECT_EQ(Data("VERTEXES").size(), 20u);
  EXPECT_EQ(host.CountMessages("Pruned"), 0);
}

TEST_F(LevelSequenceTest, KeepSectKeepsUnusedSectors) {
  for (int keep : {0, 1}) {
    SCOPED_TRACE(keep);
    // Without this the second pass would still count the pruning message of the first.
    host.messages.clear();
    info.keep_unused_sectors = keep;
    std::vector<FixtureLump> lumps = Room();
    for (auto &lump : lumps)
      if (lump.name == "SECTORS") lump.data = Records({lump.data, SectorRecord(0, 8)});
    Build(lumps);
    // A sector record is 26 bytes: both sectors make 52, and dropping the one no sidedef uses
    // leaves 26.
    EXPECT_EQ(Data("SECTORS").size(), keep ? 52u : 26u);
    EXPECT_EQ(host.CountMessages("Pruned 1 unused sectors\n"), keep ? 0 : 1);
  }
}

// A GWA output turns normal nodes off, and pruning with them, and never starts the blockmap and
// reject tables, hence no messages about either. The name list also fixes the order of the lumps
// and the GL_ prefix on the marker.
TEST_F(LevelSequenceTest, GwaHoldsOnlyGLLumpsAndPrunesNothing) {
  Build(Room(), ".gwa");
  ExpectHeading("Building GL nodes");
  EXPECT_EQ(EntryNames(out),
            (std::vector<std::string>{"GL_MAP01", "GL_VERT", "GL_SEGS", "GL_SSECT", "GL_NODES",
                                      "GL_PVS"}));
  EXPECT_EQ(host.CountMessages("Pruned"), 0);
  EXPECT_EQ(host.CountMessages("blockmap"), 0);
  EXPECT_EQ(host.CountMessages("reject"), 0);
}

// skip_reject protects a REJECT that is already there; a level without one still gets the simple
// table, as the second build shows.
TEST_F(LevelSequenceTest, NoRejectKeepsAnExistingRejectOnly) {
  info.skip_reject = 1;
  Build(Room({{"REJECT", {0xAA}}}));
  EXPECT_EQ(Data("REJECT"), Bytes{0xAA});

  Build(Room());
  EXPECT_EQ(Data("REJECT"), Bytes{0});
}

// The line-of-sight table replaces an existing REJECT, and the simple one is then not built at
// all. With one sector there are no pairs of different sectors to count, so the percentage must
// cope with 0 of 0.
TEST_F(LevelSequenceTest, FullRejectReplacesTheRejectAndCountsTheHiddenPairs) {
  info.full_reject = 1;
  Build(Room({{"REJECT", {0xAA}}}));
  EXPECT_EQ(Data("REJECT"), Bytes{0});  // one sector, which sees itself
  EXPECT_EQ(host.CountMessages("Added full reject lump: 0 of 0 sector pairs hidden (0.0%)\n"), 1);
  EXPECT_EQ(host.CountMessages("simple reject"), 0);
}

// A Hexen room with a polyobject spawn spot inside it and a BEHAVIOR lump.
std::vector<FixtureLump> HexenRoom(bool with_behavior) {
  std::vector<FixtureLump> lumps = {
      {"THINGS", Records({HexenThingRecord(64, 64, 1), HexenThingRecord(128, 100, 3001)})},
      {"LINEDEFS", Records({HexenLinedefRecord(0, 1, 0, -1, 1, 0, {0, 0, 0, 0, 9}),
                            HexenLinedefRecord(1, 2, 1, -1, 1, 1, {1, 2, 3, 4, 5}),
                            HexenLinedefRecord(2, 3, 2), HexenLinedefRecord(3, 0, 3)})},
      {"SIDEDEFS", Records({SidedefRecord(0), SidedefRecord(0), SidedefRecord(0),
                            SidedefRecord(0)})},
      {"VERTEXES", Records({VertexRecord(0, 0), VertexRecord(0, 256), VertexRecord(256, 256),
                            VertexRecord(256, 0)})},
      {"SECTORS", SectorRecord(0, 128)},
  };
  // Left out for the test that has to mark the level as Hexen by the switch alone.
  if (with_behavior) lumps.push_back({"BEHAVIOR", {'A', 'C', 'S', 0}});
  return lumps;
}

TEST_F(LevelSequenceTest, BehaviorLumpMarksAHexenLevel) {
  Build(HexenRoom(true));
  EXPECT_EQ(host.CountMessages("Hexen level detected.\n"), 1);
  EXPECT_EQ(host.CountMessages("Loaded 4 vertices, 1 sectors, 4 sides, 4 lines\n"), 1);
  const WadEntry *input_lines = nullptr;
  WadImage in = ReadWadFile(info.input_path);
  input_lines = FindEntry(in, "LINEDEFS");
  ASSERT_NE(input_lines, nullptr);
  // Normal nodes are built, so LINEDEFS really is rewritten; the room has nothing to prune, so the
  // records come back byte for byte.
  EXPECT_EQ(Data("LINEDEFS"), input_lines->data);  // 16-byte records, arguments kept
  EXPECT_EQ(Data("BEHAVIOR"), (Bytes{'A', 'C', 'S', 0}));
}

// With the switch on, the search for BEHAVIOR is skipped along with its message. The size proves
// the Hexen form: 4 linedefs of 16 bytes make 64.
TEST_F(LevelSequenceTest, HexenSwitchNeedsNoBehaviorAndSaysNothing) {
  info.assume_hexen = 1;
  Build(HexenRoom(false));
  EXPECT_EQ(host.CountMessages("Hexen level detected"), 0);
  EXPECT_EQ(Data("LINEDEFS").size(), 64u);
}

TEST_F(LevelSequenceTest, ReadLevelClaimsPolyobjectSectors) {
  TestWad wad(host);
  TestLevel *level = LoadFixtureLevel(wad, HexenRoom(true));
  ASSERT_TRUE(level);
  // Settings come from host.info here, not the fixture's info. Stopping after the map is read lets
  // the linedef flags be checked before any nodes are built; the polyobject scan is the last part
  // of reading a Hexen map.
  ReadLevelMap(host.info, *level->lumps, level->bsp);
  for (const Linedef *line : level->level.linedefs) EXPECT_EQ(line->keep_whole, 1);
  EXPECT_EQ(host.report.serious_warnings(), 0);
}

}  // namespace
