// Levels that are legal but unusual: each one builds, with node lumps that
// refer only to records that exist and GL nodes that pass the GL output
// check, or stops with the message stated for it, never with a crash or an
// internal error it was not meant to reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <tarvik/tarvik.h>
#include "gl_output_check.h"
#include "node_output_reader.h"
#include "test_host.h"
#include "wad_fixture.h"

namespace {

using Wall = FixtureWall;

// A 256-unit room (sector 0, sidedefs 0 to 3) with the walls given added
// inside; their sidedefs follow from number 4 on.
std::vector<FixtureLump> RoomWith(const std::vector<std::pair<int, int>> &inner_vertices,
                                  const std::vector<Wall> &inner_walls,
                                  const std::vector<int> &inner_sides, int sectors = 1) {
  std::vector<std::pair<int, int>> vertices = {{0, 0}, {0, 256}, {256, 256}, {256, 0}};
  vertices.insert(vertices.end(), inner_vertices.begin(), inner_vertices.end());
  std::vector<Wall> walls = {{0, 1, 0, -1}, {1, 2, 1, -1}, {2, 3, 2, -1}, {3, 0, 3, -1}};
  walls.insert(walls.end(), inner_walls.begin(), inner_walls.end());
  std::vector<int> sides = {0, 0, 0, 0};
  sides.insert(sides.end(), inner_sides.begin(), inner_sides.end());
  return DrawnLevel(vertices, walls, sides, sectors);
}

int Count(const WadImage &image, const std::string &lump, int record_size) {
  const WadEntry *entry = FindEntry(image, lump);
  return entry ? static_cast<int>(entry->data.size()) / record_size : -1;
}

// Every number in SEGS, SSECTORS and NODES names a record that was written.
void ExpectNodesReferToWrittenRecords(const WadImage &image) {
  // A missing lump counts as none, so that every reference to it fails.
  const uint32_t vertices = std::max(0, Count(image, "VERTEXES", 4));
  const uint32_t lines = std::max(0, Count(image, "LINEDEFS", 14));
  ASSERT_GT(Count(image, "SEGS", 12), 0);
  ASSERT_GT(Count(image, "SSECTORS", 4), 0);
  const Bytes none;
  auto data = [&](const char *name) -> const Bytes & {
    const WadEntry *entry = FindEntry(image, name);
    return entry ? entry->data : none;
  };
  NodeModel model;
  std::string error;
  ASSERT_TRUE(DecodeNormalNodes(data("VERTEXES"), data("SEGS"), data("SSECTORS"), data("NODES"),
                                model, error))
      << error;
  for (size_t i = 0; i < model.segs.size(); i++) {
    const NodeSeg &seg = model.segs[i];
    EXPECT_LT(seg.start.index, vertices) << "seg " << i;
    EXPECT_LT(seg.end.index, vertices) << "seg " << i;
    EXPECT_LT(seg.linedef, lines) << "seg " << i;
  }
  for (size_t i = 0; i < model.subsectors.size(); i++) {
    const NodeSubsector &sub = model.subsectors[i];
    EXPECT_GT(sub.count, 0u) << "subsector " << i;
    EXPECT_LE(uint64_t{sub.first} + sub.count, model.segs.size()) << "subsector " << i;
  }
  for (size_t i = 0; i < model.nodes.size(); i++) {
    for (const ChildRef &child : model.nodes[i].child) {
      if (child.subsector) EXPECT_LT(child.index, model.subsectors.size()) << "node " << i;
      else EXPECT_LT(child.index, i) << "node " << i << " must follow its children";
    }
  }
}

struct DegenerateLevelTest : ::testing::Test {
  TestHost host;
  std::string out = TempPath();

  // Every successful build's GL nodes must pass the GL output check.
  int Build(const std::vector<FixtureLump> &level) {
    host.info.input_path = WriteTempWad(level);
    host.info.output_path = out;
    int result = RunBuild(host.info, host.funcs, host.comms);
    if (result == BuildSucceeded && !host.info.skip_gl_nodes) {
      EXPECT_EQ(CheckGLOutput(ReadFileBytes(host.info.input_path), ReadFileBytes(out), false), "");
    }
    return result;
  }
};

TEST_F(DegenerateLevelTest, UnusualShapesBuildSoundNodes) {
  struct Case {
    const char *name;
    std::vector<FixtureLump> level;
  };
  const std::vector<Case> cases = {
      {"a single one-sided square", SquareRoom()},
      // The inner wall ends exactly on the middle of the other one.
      {"a line through another line's vertex",
       RoomWith({{64, 128}, {192, 128}, {128, 128}, {128, 32}},
                {{4, 5, 4, 5}, {7, 6, 6, 7}}, {0, 0, 0, 0})},
      {"a line crossing another line at its vertex",
       RoomWith({{64, 128}, {192, 128}, {128, 64}, {128, 192}, {128, 128}},
                {{4, 5, 4, 5}, {6, 8, 6, 7}, {8, 7, 8, 9}}, {0, 0, 0, 0, 0, 0})},
      {"coincident two-sided lines",
       RoomWith({{64, 128}, {192, 128}}, {{4, 5, 4, 5}, {4, 5, 6, 7}, {5, 4, 8, 9}},
                {0, 0, 0, 0, 0, 0})},
      {"overlapping two-sided lines",
       RoomWith({{32, 128}, {160, 128}, {96, 128}, {224, 128}},
                {{4, 5, 4, 5}, {6, 7, 6, 7}}, {0, 0, 0, 0})},
      {"vertices at both ends of the coordinate range",
       DrawnLevel({{-32768, -32768}, {-32768, 32767}, {32767, 32767}, {32767, -32768}},
                 {{0, 1, 0, -1}, {1, 2, 1, -1}, {2, 3, 2, -1}, {3, 0, 3, -1}}, {0, 0, 0, 0},
                 1)},
      {"a thin sliver between the extremes",
       DrawnLevel({{-32768, -32768}, {32767, 32767}, {32767, 32766}},
                 {{0, 1, 0, -1}, {1, 2, 1, -1}, {2, 0, 2, -1}}, {0, 0, 0}, 1)},
      // Lines that all lie on one line enclose nothing, yet make nodes.
      {"three one-sided lines end to end",
       DrawnLevel({{0, 0}, {64, 0}, {128, 0}, {256, 0}},
                 {{0, 1, 0, -1}, {1, 2, 1, -1}, {2, 3, 2, -1}}, {0, 0, 0}, 1)},
      {"a diagonal of two-sided and one-sided lines",
       DrawnLevel({{0, 0}, {64, 64}, {128, 128}, {256, 256}},
                 {{0, 1, 0, 1}, {2, 1, 2, -1}, {2, 3, 3, 4}}, {0, 0, 0, 0, 0}, 1)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Build(c.level), BuildSucceeded) << host.comms.error_text;
    ExpectNodesReferToWrittenRecords(ReadWadFile(out));
  }
}

TEST_F(DegenerateLevelTest, ASquareRoomIsOneSubsectorOfFourSegs) {
  ASSERT_EQ(Build(SquareRoom()), BuildSucceeded) << host.comms.error_text;
  WadImage image = ReadWadFile(out);
  EXPECT_EQ(Count(image, "SEGS", 12), 4);
  EXPECT_EQ(Count(image, "SSECTORS", 4), 1);
  EXPECT_EQ(Count(image, "NODES", 28), 0);
}

// Vertex numbers past 15 and 16 bits: the numbering holds them, and each
// level's node lumps leave the classic forms exactly when a number no
// longer fits, saying so on one line.
TEST_F(DegenerateLevelTest, VertexNumbersPastTheClassicFieldsChooseTheExtendedForms) {
  struct Case {
    const char *name;
    int extra_vertices;
    bool extras_first;  // the room's walls then use the highest numbers
    std::vector<std::string> options;
    const char *gl_magic;     // GL_VERT's magic, or none
    const char *nodes_magic;  // NODES' first four bytes when extended, or none
    const char *message;
  } cases[] = {
      {"GL segs name vertex 32772", 32769, true, {}, "gNd5", nullptr,
       "GL nodes written as version 5 (highest vertex number: 32772, past the limit of 32767).\n"},
      {"unused vertices past 32767", 32769, false, {}, "gNd2", nullptr, nullptr},
      {"asked for v5", 0, false, {"-v5"}, "gNd5", nullptr, nullptr},
      {"asked for xnod", 0, false, {"-xnod"}, "gNd2", "XNOD", nullptr},
      {"asked for znod", 0, false, {"-xnod", "-compress"}, "gNd2", "ZNOD", nullptr},
      {"65540 vertices", 65536, false, {}, "gNd2", "XNOD",
       "Normal nodes written as XNOD (vertices: 65540, past the limit of 65535).\n"},
      {"65540 vertices compressed", 65536, false, {"-compress"}, "gNd2", "ZNOD",
       "Normal nodes written as ZNOD (vertices: 65540, past the limit of 65535).\n"},
  };
  for (const Case &c : cases) {
    std::vector<std::pair<int, int>> room = {{0, 0}, {0, 256}, {256, 256}, {256, 0}};
    std::vector<std::pair<int, int>> extras;
    for (int i = 0; i < c.extra_vertices; i++) extras.push_back({1000 + i % 180, 1000 + i / 180});
    std::vector<std::pair<int, int>> vertices = c.extras_first ? extras : room;
    const std::vector<std::pair<int, int>> &rest = c.extras_first ? room : extras;
    vertices.insert(vertices.end(), rest.begin(), rest.end());
    int first = c.extras_first ? c.extra_vertices : 0;
    std::vector<Wall> walls = {{first, first + 1, 0, -1}, {first + 1, first + 2, 1, -1},
                               {first + 2, first + 3, 2, -1}, {first + 3, first, 3, -1}};

    host.info = BuildInfo{};
    host.messages.clear();
    host.info.prune_nothing = 1;  // keeps the unused vertices
    for (const std::string &option : c.options) {
      if (option == "-v5") host.info.v5_gl_nodes = 1;
      if (option == "-xnod") host.info.extended_normal_nodes = 1;
      if (option == "-compress") host.info.compress_nodes = 1;
    }
    ASSERT_EQ(Build(DrawnLevel(vertices, walls, {0, 0, 0, 0}, 1)), BuildSucceeded)
        << c.name << ": " << host.comms.error_text;
    WadImage image = ReadWadFile(out);
    const WadEntry *gl_vert = FindEntry(image, "GL_VERT");
    ASSERT_NE(gl_vert, nullptr) << c.name;
    EXPECT_EQ(std::string(gl_vert->data.begin(), gl_vert->data.begin() + 4), c.gl_magic) << c.name;
    const Bytes &nodes = FindEntry(image, "NODES")->data;
    if (c.nodes_magic) {
      EXPECT_EQ(std::string(nodes.begin(), nodes.begin() + 4), c.nodes_magic) << c.name;
      EXPECT_EQ(FindEntry(image, "SEGS")->data.size(), 0u) << c.name;
      EXPECT_EQ(FindEntry(image, "SSECTORS")->data.size(), 0u) << c.name;
      EXPECT_EQ(Count(image, "VERTEXES", 4), 4 + c.extra_vertices) << c.name;
    } else {
      ExpectNodesReferToWrittenRecords(image);
    }
    if (c.message) {
      EXPECT_EQ(host.CountMessages(c.message), 1) << c.name;
    }
    EXPECT_EQ(host.CountMessages("written as"), c.message ? 1 : 0) << c.name;
  }
}

}  // namespace
