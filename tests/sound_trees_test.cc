// Trees an engine can trust, on the shapes real maps have: built by the
// engine, read back with the tests' own reader, and checked against the map
// in every output form (classic, XNOD with GL v5):
//   - every number names a written record, GL partners are mutual and
//     reversed;
//   - every subsector's real segs face one sector;
//   - every GL subsector is a closed convex loop with no seg of length zero
//     and no two segs along the same edge;
//   - sample points walked down both trees land in the sector the map puts
//     them in.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <tarvik/tarvik.h>
#include "node_output_reader.h"
#include "node_point_check.h"
#include "real_wads.h"
#include "test_host.h"
#include "textmap_geometry.h"
#include "tree_soundness.h"
#include "wad_fixture.h"

namespace {

// ---------------------------------------------------------------- output

struct OutputLevel {
  std::string name;
  bool hexen = false;
  std::map<std::string, Bytes> lumps, gl;
};

bool IsMapLump(const std::string &name) {
  static const char *const names[] = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",
                                      "SSECTORS", "NODES", "SECTORS", "REJECT", "BLOCKMAP",
                                      "BEHAVIOR", "SCRIPTS"};
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// The binary levels of a built WAD with their GL lumps.
std::vector<OutputLevel> LevelsOf(const WadImage &image) {
  std::vector<OutputLevel> levels;
  std::map<std::string, Bytes> *into = nullptr;
  for (size_t i = 0; i < image.entries.size(); i++) {
    const WadEntry &entry = image.entries[i];
    const bool marker = i + 1 < image.entries.size() && image.entries[i + 1].name == "THINGS";
    if (marker) {
      levels.push_back({entry.name, false, {}, {}});
      into = &levels.back().lumps;
    } else if (!levels.empty() && entry.name == "GL_" + levels.back().name) {
      into = &levels.back().gl;
    } else if (into && (IsMapLump(entry.name) || entry.name.rfind("GL_", 0) == 0)) {
      into->emplace(entry.name, entry.data);
      if (entry.name == "BEHAVIOR") levels.back().hexen = true;
    } else {
      into = nullptr;
    }
  }
  return levels;
}

// ---------------------------------------------------------------- checks

struct Figures {
  std::string messages;  // everything the build printed
  int mixed = 0, not_closed = 0, not_convex = 0, zero_length = 0, same_edge = 0;
  int reference_faults = 0;
  long misrouted = 0, inside = 0;
};

void Add(Figures &to, const SoundnessFigures &f) {
  to.mixed += f.mixed_sectors;
  to.not_closed += f.not_closed;
  to.not_convex += f.not_convex;
  to.zero_length += f.zero_length;
  to.same_edge += f.same_edge;
}

// Checks one tree of a level: every fault but a subsector facing two
// sectors is a test failure; those are counted, for the caller to judge.
void CheckTree(const NodeModel &model, const MapGeometry &map, bool gl, const std::string &what,
               bool points_must_agree, Figures &figures) {
  for (const std::string &fault : CheckNodeReferences(model, map.Sides())) {
    figures.reference_faults++;
    ADD_FAILURE() << what << ": " << fault;
  }
  SoundnessFigures sound = CheckTreeSoundness(model, map, gl);
  // Mixed sectors, open loops and doubled edges are counted for the caller
  // to compare with what it expects; anything else is a failure here.
  for (const std::string &fault : sound.faults)
    if (fault.find("two sectors") == std::string::npos && fault.find("closed loop") == std::string::npos &&
        fault.find("same edge") == std::string::npos)
      ADD_FAILURE() << what << ": " << fault;
  if (sound.mixed_sectors + sound.not_closed + sound.same_edge > 0)
    for (const std::string &fault : sound.faults) std::printf("  %s: %s\n", what.c_str(), fault.c_str());
  Add(figures, sound);
  SectorFinder finder(map);
  PointFigures points = SamplePoints(model, map, finder, 0x50D7EE5, 4000);
  figures.misrouted += points.misrouted;
  figures.inside += points.inside;
  if (points_must_agree) {
    EXPECT_EQ(points.misrouted, 0) << what << ": points routed to the wrong sector";
  }
}

void CheckLevel(OutputLevel &level, const std::string &where, bool points_must_agree, Figures &figures) {
  for (const char *name : {"VERTEXES", "LINEDEFS", "SIDEDEFS", "SEGS", "SSECTORS", "NODES"})
    ASSERT_TRUE(level.lumps.count(name)) << where << " lacks " << name;
  for (const char *name : {"GL_VERT", "GL_SEGS", "GL_SSECT", "GL_NODES"})
    ASSERT_TRUE(level.gl.count(name)) << where << " lacks " << name;
  const MapGeometry map = ReadMapGeometry(level.lumps["VERTEXES"], level.lumps["LINEDEFS"],
                                          level.lumps["SIDEDEFS"], level.hexen);
  NodeModel normal, gl;
  std::string error;
  ASSERT_TRUE(DecodeNormalNodes(level.lumps["VERTEXES"], level.lumps["SEGS"],
                                level.lumps["SSECTORS"], level.lumps["NODES"], normal, error))
      << where << ": " << error;
  ASSERT_TRUE(DecodeGlNodes(level.lumps["VERTEXES"], level.gl["GL_VERT"], level.gl["GL_SEGS"],
                            level.gl["GL_SSECT"], level.gl["GL_NODES"], gl, error))
      << where << ": " << error;
  CheckTree(normal, map, false, where + " NODES", points_must_agree, figures);
  CheckTree(gl, map, true, where + " GL_NODES", points_must_agree, figures);
}

// The output forms every shape is checked in.
struct Form {
  const char *name;
  bool extended;  // XNOD normal nodes, GL v5
};
constexpr Form kForms[] = {{"classic", false}, {"XNOD and GL v5", true}};

// Builds `input` with new normal and GL nodes in the form and checks every
// level of the output.
// Points in a subsector that faces two sectors may land in the wrong one:
// `points_must_agree` is false only where that is expected.
Figures BuildAndCheck(const std::string &input, const Form &form, bool points_must_agree = true) {
  Figures figures;
  TestHost host;
  host.info.input_path = input;
  host.info.output_path = TempPath();
  host.info.rebuild_normal_nodes = 1;
  host.info.hide_progress = 1;
  host.info.extended_normal_nodes = form.extended ? 1 : 0;
  host.info.v5_gl_nodes = form.extended ? 1 : 0;
  EXPECT_EQ(ValidateSettings(host.info, host.comms), BuildSucceeded) << host.comms.error_text;
  EXPECT_EQ(RunBuild(host.info, host.funcs, host.comms), BuildSucceeded) << host.comms.error_text;
  figures.messages = host.AllMessages();
  std::vector<OutputLevel> levels = LevelsOf(ReadWadFile(host.info.output_path));
  EXPECT_FALSE(levels.empty()) << input;
  for (OutputLevel &level : levels) CheckLevel(level, input + " " + level.name + " (" + form.name + ")", points_must_agree, figures);
  return figures;
}

// Builds a WAD of text levels and checks the GL nodes in each ZNODES
// (XGLN, or XGL3 where lines have fractional ends) against its TEXTMAP:
// references and partners, loops, sectors, no seg of length zero. Their
// partitions may be fractional, so points are not walked here.
Figures BuildAndCheckText(const std::string &input) {
  Figures figures;
  TestHost host;
  host.info.input_path = input;
  host.info.output_path = TempPath();
  host.info.hide_progress = 1;
  EXPECT_EQ(RunBuild(host.info, host.funcs, host.comms), BuildSucceeded) << host.comms.error_text;
  const WadImage image = ReadWadFile(host.info.output_path);
  int levels = 0;
  for (size_t i = 0; i + 2 < image.entries.size(); i++) {
    if (image.entries[i + 1].name != "TEXTMAP" || image.entries[i + 2].name != "ZNODES") continue;
    levels++;
    const Bytes &text = image.entries[i + 1].data;
    TextmapGeometry geometry;
    std::string error;
    NodeModel model;
    if (!ReadTextmapGeometry(std::string(text.begin(), text.end()), geometry, error) ||
        !DecodeZnodes(geometry.vertices, image.entries[i + 2].data, model, error)) {
      ADD_FAILURE() << image.entries[i].name << ": " << error;
      continue;
    }
    for (const std::string &fault : CheckNodeReferences(model, geometry.map.Sides())) {
      figures.reference_faults++;
      ADD_FAILURE() << image.entries[i].name << " ZNODES: " << fault;
    }
    const SoundnessFigures sound = CheckTreeSoundness(model, geometry.map, true);
    for (const std::string &fault : sound.faults) std::printf("  %s ZNODES: %s\n", image.entries[i].name.c_str(), fault.c_str());
    EXPECT_EQ(sound.zero_length, 0);
    EXPECT_EQ(sound.not_convex, 0);
    Add(figures, sound);
  }
  EXPECT_GT(levels, 0) << input;
  return figures;
}

// ---------------------------------------------------------------- shapes

using Wall = FixtureWall;

// A 512 x 256 room of sector 0 (vertices 0 to 3, sidedefs 0 to 3) with
// more vertices (from 4 on) and walls, whose sidedefs follow from 4 on.
std::vector<FixtureLump> Room(const std::vector<std::pair<int, int>> &more_vertices,
                              const std::vector<Wall> &more_walls, const std::vector<int> &more_sides,
                              int sectors) {
  std::vector<std::pair<int, int>> vertices = {{0, 0}, {0, 256}, {512, 256}, {512, 0}};
  vertices.insert(vertices.end(), more_vertices.begin(), more_vertices.end());
  std::vector<Wall> walls = {{0, 1, 0, -1}, {1, 2, 1, -1}, {2, 3, 2, -1}, {3, 0, 3, -1}};
  walls.insert(walls.end(), more_walls.begin(), more_walls.end());
  std::vector<int> sides = {0, 0, 0, 0};
  sides.insert(sides.end(), more_sides.begin(), more_sides.end());
  return DrawnLevel(vertices, walls, sides, sectors);
}

// A box of sector `sector` inside the room: vertices 4 to 7 (corners
// (x1,y1) to (x2,y2), clockwise), walls two-sided with the room outside.
// Its sidedefs are 4 to 11.
std::vector<std::pair<int, int>> BoxCorners(int x1, int y1, int x2, int y2) {
  return {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}};
}
const std::vector<Wall> kBoxWalls = {{4, 5, 4, 5}, {5, 6, 6, 7}, {6, 7, 8, 9}, {7, 4, 10, 11}};
const std::vector<int> kBoxSides = {1, 0, 1, 0, 1, 0, 1, 0};

struct Shape {
  const char *name;
  std::vector<FixtureLump> level;
  // No line of the segs divides two sectors here: the subsectors there stay
  // mixed, and the build says so.
  bool undividable = false;
  // GL subsectors left open in each form, where collinear lines overlap
  // and no loop can list both in order.
  int known_open = 0;
};

std::vector<Shape> Shapes() {
  std::vector<std::pair<int, int>> box = BoxCorners(200, 80, 328, 176);
  auto with = [&](std::vector<std::pair<int, int>> extra_vertices, std::vector<Wall> extra_walls,
                  std::vector<int> extra_sides, int sectors) {
    std::vector<std::pair<int, int>> vertices = box;
    vertices.insert(vertices.end(), extra_vertices.begin(), extra_vertices.end());
    std::vector<Wall> walls = kBoxWalls;
    walls.insert(walls.end(), extra_walls.begin(), extra_walls.end());
    std::vector<int> sides = kBoxSides;
    sides.insert(sides.end(), extra_sides.begin(), extra_sides.end());
    return Room(vertices, walls, sides, sectors);
  };
  return {
      {"a box of another sector", with({}, {}, {}, 2)},
      // A line of the box's sector standing out of the box into the room,
      // the same sector on both sides (a map seen with this fault lost whole
      // sectors to the neighbour).
      {"a line of one sector on both sides standing inside another",
       with({{120, 128}, {408, 128}}, {{8, 9, 12, 13}}, {1, 1}, 2)},
      {"a one-sided line standing inside a sector", with({{40, 40}, {150, 61}}, {{8, 9, 12, -1}}, {0}, 2)},
      // Two collinear lines of different sectors over the same stretch.
      {"overlapping collinear lines of two sectors",
       with({{100, 200}, {180, 200}, {140, 200}, {240, 200}},
            {{8, 9, 12, 13}, {10, 11, 14, 15}}, {0, 0, 1, 1}, 2), true, 2},
      // The box's west wall drawn twice, the second time the other way
      // round (its own sidedefs, the same sectors).
      {"a linedef drawn twice", with({}, {{4, 5, 12, 13}, {5, 4, 14, 15}}, {1, 0, 0, 1}, 2)},
      // Over part of the box's west wall (from (200, 80) up to (200, 128)),
      // once each way round.
      {"a linedef drawn over part of another",
       with({{200, 128}}, {{4, 8, 12, 13}, {8, 4, 14, 15}}, {1, 0, 0, 1}, 2)},
      // The box's west wall in two pieces, then drawn again whole over both.
      {"a linedef drawn over a row of shorter ones",
       Room({box[0], box[1], box[2], box[3], {200, 128}},
            {{4, 8, 4, 5}, {8, 5, 6, 7}, {5, 6, 8, 9}, {6, 7, 10, 11}, {7, 4, 12, 13}, {4, 5, 14, 15}},
            {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}, 2)},
      // A one-sided line outside the room, in the void: its leaf has no
      // other seg, and is closed by a miniseg back along it.
      {"a wall standing alone in the void", with({{600, 100}, {700, 150}}, {{8, 9, 12, -1}}, {0}, 2)},
      // A wall ends on the middle of the box's side without a vertex there.
      {"a vertex on the middle of another line", with({{264, 176}, {264, 230}}, {{8, 9, 12, 13}}, {0, 0}, 2)},
      // The box misses its east wall: its sector is open into the room.
      {"a sector that is not closed",
       Room(box, {{4, 5, 4, 5}, {5, 6, 6, 7}, {7, 4, 8, 9}}, {1, 0, 1, 0, 1, 0}, 2)},
      // Slivers: lines a fraction of a unit apart at one end.
      {"slivers thinner than a unit",
       with({{10, 20}, {500, 21}, {10, 22}, {500, 22}}, {{8, 9, 12, 13}, {10, 11, 14, 15}}, {0, 0, 0, 0}, 2)},
      // A strip of sector 1 under two units wide crossing the room corner
      // to corner: long lines of slope 247:502 close together.
      {"a long thin diagonal strip", Room({{5, 3}, {507, 250}, {509, 250}, {7, 3}}, kBoxWalls, kBoxSides, 2)},
  };
}

TEST(SoundTrees, EveryShapeGivesSoundTreesInEveryForm) {
  for (const Shape &shape : Shapes()) {
    const std::string input = WriteTempWad(shape.level);
    for (const Form &form : kForms) {
      SCOPED_TRACE(std::string(shape.name) + ", " + form.name);
      const Figures figures = BuildAndCheck(input, form, !shape.undividable);
      const bool warned = figures.messages.find("and no line of it divides them") != std::string::npos;
      EXPECT_EQ(figures.not_closed, shape.known_open);
      EXPECT_EQ(figures.same_edge, 0);
      if (shape.undividable) {
        EXPECT_GT(figures.mixed, 0);
        EXPECT_TRUE(warned) << figures.messages;
      } else {
        EXPECT_EQ(figures.mixed, 0);
        EXPECT_FALSE(warned) << figures.messages;
      }
    }
  }
}

// ---------------------------------------------------------------- real maps

std::string EditorMapFolder() {
  const char *from_env = std::getenv("TARVIK_EDITOR_MAPS");
  return from_env ? from_env : std::string(TARVIK_SOURCE_DIR) + "/../shared/editor-test-maps";
}

// The editor's own test maps (GPL-3.0, kept beside the project, not in it):
// overlapping lines, unclosed sectors, lines drawn on vertices, and two
// text maps (one with fractional vertices).
TEST(SoundTreesReal, EditorTestMaps) {
  std::vector<std::string> maps;
  if (DIR *dir = opendir(EditorMapFolder().c_str())) {
    while (dirent *entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".wad") == 0) maps.push_back(name);
    }
    closedir(dir);
  }
  if (maps.empty()) GTEST_SKIP() << "no editor test maps in " << EditorMapFolder();
  std::sort(maps.begin(), maps.end());
  int built = 0;
  Figures total;
  for (const std::string &name : maps) {
    const std::string path = EditorMapFolder() + "/" + name;
    const WadImage image = ReadWadFile(path);
    if (FindEntry(image, "TEXTMAP")) {
      SCOPED_TRACE(name);
      const Figures f = BuildAndCheckText(path);
      total.mixed += f.mixed;
      total.not_closed += f.not_closed;
      total.same_edge += f.same_edge;
      built++;
      continue;
    }
    for (const Form &form : kForms) {
      SCOPED_TRACE(name + ", " + form.name);
      // Overlapping lines and an unclosed sector mix sectors: points there
      // are not checked.
      const bool messy = name.find("overlapping") != std::string::npos || name.find("notclosed") != std::string::npos;
      const Figures f = BuildAndCheck(path, form, !messy);
      total.mixed += f.mixed;
      total.not_closed += f.not_closed;
      total.same_edge += f.same_edge;
    }
    built++;
  }
  EXPECT_EQ(built, 20);
  // Pinned, over both forms and both trees: the subsectors that face two
  // sectors where overlapping lines leave nothing to divide them by.
  std::printf("editor maps: mixed %d, open %d, same edge %d\n", total.mixed, total.not_closed, total.same_edge);
  EXPECT_EQ(total.mixed, 4);
  EXPECT_EQ(total.not_closed, 0);
  EXPECT_EQ(total.same_edge, 0);
}

// What is left on the Freedoom levels, the same in every form: freedoom1
// E3M6 has two linedefs of different sectors over the same stretch, so two
// subsectors there face both sectors (warned about) and hold two segs along
// one edge, which no loop can list in order. Pinned, so that any change
// shows.
struct RealFigures {
  const char *wad;
  int mixed, not_closed, same_edge;
};
constexpr RealFigures kRealFigures[] = {
    {"freedoom1.wad", 4, 2, 2}, {"freedoom2.wad", 0, 0, 0}, {"freedm.wad", 0, 0, 0}};

class SoundTreesRealWads : public ::testing::TestWithParam<const char *> {};

TEST_P(SoundTreesRealWads, EveryLevelInEveryForm) {
  REQUIRE_RECORDED_REAL_WAD(input, GetParam());
  const RealFigures *expected = nullptr;
  for (const RealFigures &figures : kRealFigures)
    if (std::string(figures.wad) == GetParam()) expected = &figures;
  ASSERT_NE(expected, nullptr);
  for (const Form &form : kForms) {
    Figures f = BuildAndCheck(input, form);
    EXPECT_EQ(f.mixed, expected->mixed) << form.name;
    EXPECT_EQ(f.not_closed, expected->not_closed) << form.name;
    EXPECT_EQ(f.same_edge, expected->same_edge) << form.name;
    EXPECT_EQ(f.zero_length + f.not_convex + f.reference_faults, 0) << form.name;
    std::printf("%s, %s: %ld points inside, %ld misrouted; mixed %d, open %d, not convex %d, "
                "zero-length %d, same edge %d, reference faults %d\n",
                GetParam(), form.name, f.inside, f.misrouted, f.mixed, f.not_closed, f.not_convex,
                f.zero_length, f.same_edge, f.reference_faults);
  }
}

INSTANTIATE_TEST_SUITE_P(FreedoomWads, SoundTreesRealWads, REAL_WADS, RealWadTestName);

}  // namespace
