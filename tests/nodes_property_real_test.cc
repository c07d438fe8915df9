// Builds every level of the Freedoom and FreeDM WADs with new normal and GL
// nodes, then reads the output file back with code of its own (nothing of
// the builder's) and checks the nodes against the map:
//   - every GL subsector is a closed convex polygon;
//   - the GL subsectors cover exactly the area of the map's sectors;
//   - points sampled over the map, walked down NODES and down GL_NODES,
//     land in the sector that rays cast over the linedefs find them in.
// A node line is the very line its segs were divided by, so no point is
// misrouted. The output is the same on every machine and so are the sample
// points, so each level's figures (GL subsectors with two segs over one
// edge, or listed out of cycle order) are pinned exactly: any change of
// the build that moves one shows here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <tarvik/tarvik.h>
#include "node_output_reader.h"
#include "node_point_check.h"
#include "test_host.h"
#include "real_wads.h"
#include "split_mix.h"

namespace {


using Bytes = std::vector<uint8_t>;

int U16(const Bytes &d, size_t at) { return d[at] | d[at + 1] << 8; }
int32_t S32(const Bytes &d, size_t at) {
  return static_cast<int32_t>(static_cast<uint32_t>(U16(d, at)) |
                              static_cast<uint32_t>(U16(d, at + 2)) << 16);
}

// ---------------------------------------------------------------- WAD file

using LumpMap = std::map<std::string, Bytes>;

struct OutputLevel {
  std::string name;
  LumpMap lumps;     // the level's own lumps
  LumpMap gl_lumps;  // the lumps under its GL_ marker
};

bool IsLevelLumpName(const std::string &name) {
  static const std::set<std::string> names = {
      "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",    "SSECTORS", "NODES",   "SECTORS",
      "REJECT", "BLOCKMAP", "BEHAVIOR", "SCRIPTS",  "GL_VERT", "GL_SEGS",  "GL_SSECT", "GL_NODES",
      "GL_PVS"};
  return names.count(name) != 0;
}

bool IsLevelName(const std::string &name) {
  auto digit = [&](size_t i) { return name[i] >= '0' && name[i] <= '9'; };
  if (name.size() == 5) return name.compare(0, 3, "MAP") == 0 && digit(3) && digit(4);
  return name.size() == 4 && name[0] == 'E' && digit(1) && name[2] == 'M' && digit(3);
}

std::vector<OutputLevel> ReadOutputLevels(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<OutputLevel> levels;
  if (file.size() < 12) {
    ADD_FAILURE() << path << " is not a WAD";
    return levels;
  }
  int32_t count = S32(file, 4), dir = S32(file, 8);
  if (count < 0 || dir < 0 || static_cast<size_t>(dir) + 16u * count > file.size()) {
    ADD_FAILURE() << path << " has a broken directory";
    return levels;
  }
  LumpMap *current = nullptr;
  for (int32_t i = 0; i < count; i++) {
    size_t at = static_cast<size_t>(dir) + 16u * i;
    int32_t start = S32(file, at), length = S32(file, at + 4);
    std::string name(reinterpret_cast<const char *>(&file[at + 8]), 8);
    name = name.substr(0, name.find('\0'));
    if (start < 0 || length < 0 || static_cast<size_t>(start) + length > file.size()) {
      ADD_FAILURE() << "lump " << name << " lies outside the file";
      return levels;
    }
    if (IsLevelName(name)) {
      levels.push_back({name, {}, {}});
      current = &levels.back().lumps;
    } else if (!levels.empty() && name == "GL_" + levels.back().name) {
      current = &levels.back().gl_lumps;
    } else if (current && IsLevelLumpName(name) && !current->count(name)) {
      (*current)[name] = Bytes(file.begin() + start, file.begin() + start + length);
    } else {
      current = nullptr;
    }
  }
  return levels;
}

// ---------------------------------------------------------------- the map

using Point = NodeVertex;

double Cross(Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Sum of the sectors' areas: every side contributes its edge, directed so
// that its sector lies on the right (clockwise), to a shoelace sum. The two
// sides of a line facing the same sector cancel out.
double SectorArea(const MapGeometry &map) {
  double twice = 0;
  for (const MapLine &line : map.lines) {
    double edge = line.a.x * line.b.y - line.b.x * line.a.y;
    if (line.sector[0] >= 0) twice -= edge;
    if (line.sector[1] >= 0) twice += edge;
  }
  return twice / 2;
}

// ---------------------------------------------------------------- checks

struct PolygonFigures {
  int subsectors = 0, not_closed = 0, not_convex = 0;
  int duplicate_edges = 0;  // minisegs lying exactly over a wall of the same subsector
  int out_of_order = 0;     // closed, but listed out of cycle order
  double worst_bulge = 0;  // largest distance of a corner outside an edge
  double area = 0;
};

// Checks every GL subsector as a polygon and sums their areas.
PolygonFigures CheckGLPolygons(const NodeModel &gl, const std::string &level) {
  PolygonFigures figures;
  auto vertex = [&](VertexRef ref, Point &out) {
    const auto &list = ref.added ? gl.added_vertices : gl.map_vertices;
    if (ref.index >= list.size()) return false;
    out = list[ref.index];
    return true;
  };
  for (size_t s = 0; s < gl.subsectors.size(); s++) {
    int count = static_cast<int>(gl.subsectors[s].count);
    uint64_t first = gl.subsectors[s].first;
    figures.subsectors++;
    std::vector<Point> starts, ends;
    bool sound = count >= 3 && first + count <= gl.segs.size();
    for (uint64_t n = first; sound && n < first + count; n++) {
      Point a, b;
      sound = vertex(gl.segs[n].start, a) && vertex(gl.segs[n].end, b);
      starts.push_back(a);
      ends.push_back(b);
    }
    if (!sound) {
      ADD_FAILURE() << level << " GL subsector " << s << " has bad seg or vertex numbers";
      continue;
    }
    // Two patterns of the build leave a subsector whose listed order is not
    // a clean cycle although its edges enclose it exactly: a miniseg laid
    // over a wall that runs within the tolerance of the partition (the two
    // coincide, start to end), and a sliver so thin that neighbouring
    // corners lie within the clockwise sort's tolerance of each other, so
    // they keep their incoming order. The edges are therefore checked as a
    // set: once exact duplicates are set aside, every corner must start
    // exactly as many edges as end there.
    std::vector<std::pair<Point, Point>> edges;
    for (int i = 0; i < count; i++) {
      bool duplicate = false;
      for (const auto &[a, b] : edges)
        duplicate |= a.x == starts[i].x && a.y == starts[i].y && b.x == ends[i].x &&
                     b.y == ends[i].y;
      if (duplicate)
        figures.duplicate_edges++;
      else
        edges.emplace_back(starts[i], ends[i]);
    }
    std::map<std::pair<double, double>, int> balance;
    for (const auto &[a, b] : edges) {
      balance[{a.x, a.y}]++;
      balance[{b.x, b.y}]--;
    }
    int unbalanced = 0;
    for (const auto &[corner, n] : balance) unbalanced += n != 0;
    if (unbalanced > 0) {
      figures.not_closed++;
      ADD_FAILURE() << level << " GL subsector " << s << " near (" << starts[0].x << ","
                    << starts[0].y << ") is not closed: " << unbalanced << " open corners";
      continue;
    }
    bool in_order = true;
    for (int i = 0; i < count; i++) {
      Point e = ends[i], next = starts[(i + 1) % count];
      in_order &= e.x == next.x && e.y == next.y;
    }
    if (!in_order) figures.out_of_order++;
    starts.clear();
    ends.clear();
    for (const auto &[a, b] : edges) {
      starts.push_back(a);
      ends.push_back(b);
    }
    count = static_cast<int>(edges.size());
    // Clockwise and convex: every corner lies right of, or on, every edge.
    double bulge = 0;
    for (int i = 0; i < count; i++) {
      double length = std::hypot(ends[i].x - starts[i].x, ends[i].y - starts[i].y);
      for (int j = 0; j < count; j++)
        bulge = std::max(bulge, Cross(starts[i], ends[i], starts[j]) / length);
    }
    figures.worst_bulge = std::max(figures.worst_bulge, bulge);
    if (bulge > 1.0 / 64) {
      figures.not_convex++;
      ADD_FAILURE() << level << " GL subsector " << s << " is not convex (a corner lies "
                    << bulge << " outside an edge)";
    }
    double twice = 0;
    for (int i = 0; i < count; i++) twice += starts[i].x * ends[i].y - ends[i].x * starts[i].y;
    figures.area -= twice / 2;
  }
  return figures;
}

struct SampleFigures {
  long sampled = 0, inside = 0, ambiguous = 0;
  long wrong_normal = 0, wrong_gl = 0;
};

// FNV-1a of the level name: each level has its own points.
uint64_t SeedOf(const std::string &level) {
  uint64_t hash = 0xCBF29CE484222325u;
  for (unsigned char c : level) hash = (hash ^ c) * 0x100000001B3u;
  return hash;
}

SampleFigures SampleBothTrees(const NodeModel &normal, const NodeModel &gl, const MapGeometry &map,
                              const std::string &level, int samples) {
  SampleFigures figures;
  SectorFinder finder(map);
  SplitMix random(SeedOf(level));
  for (int n = 0; n < samples; n++) {
    double x = random.UniformBetween(map.min_x, map.max_x);  // x first, then y
    Point p{x, random.UniformBetween(map.min_y, map.max_y)};
    figures.sampled++;
    int expected = finder.SectorAt(p);
    if (expected == -1) continue;
    if (expected == -2) {
      figures.ambiguous++;
      continue;
    }
    figures.inside++;
    for (const NodeModel *model : {&normal, &gl}) {
      int subsector = WalkToSubsector(*model, p);
      if (subsector < 0) ADD_FAILURE() << level << ": the node walk does not end in a subsector";
      int found = SubsectorSector(*model, map, subsector);
      if (found == expected) continue;
      (model == &normal ? figures.wrong_normal : figures.wrong_gl)++;
      ADD_FAILURE() << level << (model == &normal ? " NODES" : " GL_NODES") << " put (" << p.x
                    << "," << p.y << ") in sector " << found << " instead of " << expected;
    }
  }
  return figures;
}

std::string BuildWithNewNodes(const std::string &input) {
  std::string output = ::testing::TempDir() + "tarvik_property_" + std::to_string(getpid()) +
                       ".wad";
  TestHost host;
  BuildInfo info;
  info.input_path = input;
  info.output_path = output;
  info.rebuild_normal_nodes = 1;
  info.hide_progress = 1;
  BuildComms comms;
  EXPECT_EQ(ValidateSettings(info, comms), BuildSucceeded) << comms.error_text;
  int result = RunBuild(info, host.funcs, comms);
  EXPECT_EQ(result, BuildSucceeded) << comms.error_text;
  EXPECT_EQ(host.fatal, "");
  return result == BuildSucceeded ? output : "";
}

// ---------------------------------------------------------------- figures

// GL subsectors that hold two segs over one edge, and so cannot list their
// segs as one cycle: only where two linedefs of different sectors lie over
// the same stretch (freedoom1 E3M6). Every other level has none.
struct PinnedLevel {
  const char *wad, *level;
  int over, out_of_order;
};
constexpr PinnedLevel kPinned[] = {{"freedoom1.wad", "E3M6", 2, 2}};

class NodesPropertyReal : public ::testing::TestWithParam<const char *> {};

TEST_P(NodesPropertyReal, NodesAgreeWithTheMap) {
  REQUIRE_RECORDED_REAL_WAD(input, GetParam());
  std::string output = BuildWithNewNodes(input);
  ASSERT_FALSE(output.empty());
  std::vector<OutputLevel> levels = ReadOutputLevels(output);
  std::remove(output.c_str());
  ASSERT_FALSE(levels.empty());

  SampleFigures total;
  std::printf("%-6s %9s %9s %12s %12s %8s %8s %7s %7s %5s %5s\n", "level", "subsecs",
              "bulge", "sector area", "GL area", "inside", "ambig", "NODES", "GL", "over",
              "order");
  for (const OutputLevel &level : levels) {
    for (const char *name : {"VERTEXES", "LINEDEFS", "SIDEDEFS", "SEGS", "SSECTORS", "NODES"})
      ASSERT_TRUE(level.lumps.count(name)) << level.name << " lacks " << name;
    for (const char *name : {"GL_VERT", "GL_SEGS", "GL_SSECT", "GL_NODES", "GL_PVS"})
      ASSERT_TRUE(level.gl_lumps.count(name)) << level.name << " lacks " << name;

    const LumpMap &lumps = level.lumps, &gl_lumps = level.gl_lumps;
    MapGeometry map = ReadMapGeometry(lumps.at("VERTEXES"), lumps.at("LINEDEFS"),
                                      lumps.at("SIDEDEFS"));
    NodeModel normal, gl;
    std::string error;
    ASSERT_TRUE(DecodeNormalNodes(lumps.at("VERTEXES"), lumps.at("SEGS"), lumps.at("SSECTORS"),
                                  lumps.at("NODES"), normal, error))
        << level.name << ": " << error;
    ASSERT_TRUE(DecodeGlNodes(lumps.at("VERTEXES"), gl_lumps.at("GL_VERT"),
                              gl_lumps.at("GL_SEGS"), gl_lumps.at("GL_SSECT"),
                              gl_lumps.at("GL_NODES"), gl, error))
        << level.name << ": " << error;

    PolygonFigures polygons = CheckGLPolygons(gl, level.name);
    double sector_area = SectorArea(map);
    EXPECT_NEAR(polygons.area, sector_area, sector_area * 1e-6) << level.name;

    SampleFigures points = SampleBothTrees(normal, gl, map, level.name, 20000);
    std::printf("%-6s %9d %9.2g %12.0f %12.0f %8ld %8ld %7ld %7ld %5d %5d\n",
                level.name.c_str(), polygons.subsectors, polygons.worst_bulge, sector_area,
                polygons.area, points.inside, points.ambiguous, points.wrong_normal,
                points.wrong_gl, polygons.duplicate_edges, polygons.out_of_order);
    PinnedLevel expected{GetParam(), level.name.c_str(), 0, 0};
    for (const PinnedLevel &pinned : kPinned)
      if (GetParam() == std::string(pinned.wad) && level.name == pinned.level) expected = pinned;
    EXPECT_EQ(polygons.duplicate_edges, expected.over) << level.name;
    EXPECT_EQ(polygons.out_of_order, expected.out_of_order) << level.name;
    total.sampled += points.sampled;
    total.inside += points.inside;
    total.ambiguous += points.ambiguous;
    total.wrong_normal += points.wrong_normal;
    total.wrong_gl += points.wrong_gl;
  }
  std::printf("%s: %zu levels, %ld points in sectors (%ld ambiguous left out), misrouted: "
              "NODES %ld, GL_NODES %ld\n",
              GetParam(), levels.size(), total.inside, total.ambiguous, total.wrong_normal,
              total.wrong_gl);
  EXPECT_EQ(total.wrong_normal + total.wrong_gl, 0);
}

INSTANTIATE_TEST_SUITE_P(FreedoomWads, NodesPropertyReal, REAL_WADS, RealWadTestName);

}  // namespace
