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

#include "build/tarvik.h"
#include "test_host.h"
#include "real_wads.h"
#include "split_mix.h"

namespace {


using Bytes = std::vector<uint8_t>;

int U16(const Bytes &d, size_t at) { return d[at] | d[at + 1] << 8; }
int S16(const Bytes &d, size_t at) { return static_cast<int16_t>(U16(d, at)); }
int32_t S32(const Bytes &d, size_t at) {
  return static_cast<int32_t>(static_cast<uint32_t>(U16(d, at)) |
                              static_cast<uint32_t>(U16(d, at + 2)) << 16);
}

struct Point {
  double x, y;
};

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

struct Line {
  Point a, b;
  int sector[2];  // sector facing the right (0) and left (1) side, -1 for none
};

struct MapData {
  std::vector<Point> vertices;
  std::vector<Line> lines;
  std::vector<int> side_sector;  // per sidedef
  std::vector<int> line_of_seg;  // filled per node set
  double min_x = 1e9, min_y = 1e9, max_x = -1e9, max_y = -1e9;
};

MapData ReadMap(const LumpMap &lumps) {
  MapData map;
  const Bytes &vertexes = lumps.at("VERTEXES");
  const Bytes &sidedefs = lumps.at("SIDEDEFS");
  const Bytes &linedefs = lumps.at("LINEDEFS");
  for (size_t at = 0; at + 4 <= vertexes.size(); at += 4)
    map.vertices.push_back({double(S16(vertexes, at)), double(S16(vertexes, at + 2))});
  for (size_t at = 0; at + 30 <= sidedefs.size(); at += 30)
    map.side_sector.push_back(U16(sidedefs, at + 28));
  auto sector_of = [&](int side) {
    if (side == 0xFFFF || side >= static_cast<int>(map.side_sector.size())) return -1;
    int sector = map.side_sector[side];
    return sector == 0xFFFF ? -1 : sector;
  };
  for (size_t at = 0; at + 14 <= linedefs.size(); at += 14) {
    Line line{map.vertices.at(U16(linedefs, at)), map.vertices.at(U16(linedefs, at + 2)),
              {sector_of(U16(linedefs, at + 10)), sector_of(U16(linedefs, at + 12))}};
    map.lines.push_back(line);
    for (Point p : {line.a, line.b}) {
      map.min_x = std::min(map.min_x, p.x);
      map.max_x = std::max(map.max_x, p.x);
      map.min_y = std::min(map.min_y, p.y);
      map.max_y = std::max(map.max_y, p.y);
    }
  }
  return map;
}

double Cross(Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Sum of the sectors' areas: every side contributes its edge, directed so
// that its sector lies on the right (clockwise), to a shoelace sum. The two
// sides of a line facing the same sector cancel out.
double SectorArea(const MapData &map) {
  double twice = 0;
  for (const Line &line : map.lines) {
    double edge = line.a.x * line.b.y - line.b.x * line.a.y;
    if (line.sector[0] >= 0) twice -= edge;
    if (line.sector[1] >= 0) twice += edge;
  }
  return twice / 2;
}

// Casts rays over the linedefs to tell which sector a point lies in. Lines
// are filed in strips so that a ray only meets the lines of its strip.
class SectorFinder {
 public:
  explicit SectorFinder(const MapData &map) : map_(map) {
    for (int axis = 0; axis < 2; axis++) {
      double lo = axis ? map.min_x : map.min_y, hi = axis ? map.max_x : map.max_y;
      origin_[axis] = lo;
      strips_[axis].resize(static_cast<size_t>((hi - lo) / kStrip) + 1);
      for (size_t n = 0; n < map.lines.size(); n++) {
        const Line &l = map.lines[n];
        double a = axis ? l.a.x : l.a.y, b = axis ? l.b.x : l.b.y;
        size_t first = Strip(axis, std::min(a, b)), last = Strip(axis, std::max(a, b));
        for (size_t s = first; s <= last; s++) strips_[axis][s].push_back(n);
      }
    }
  }

  // The sector all four rays (east, west, north, south) agree on; -1 in
  // the void; -2 where they disagree (an unclosed or overlapping sector) or
  // where a ray's nearest line is two lines on the same place that face the
  // point with different sectors (E3M6 of Freedoom has such a pair).
  int SectorAt(Point p) const {
    int found = Ray(p, 0, +1);
    for (auto [axis, dir] : {std::pair{0, -1}, std::pair{1, +1}, std::pair{1, -1}})
      if (Ray(p, axis, dir) != found) return -2;
    return found;
  }

 private:
  static constexpr double kStrip = 64;

  size_t Strip(int axis, double v) const {
    double s = std::floor((v - origin_[axis]) / kStrip);
    return static_cast<size_t>(std::clamp(s, 0.0, double(strips_[axis].size() - 1)));
  }

  // axis 0 casts along x (east or west), axis 1 along y. The sector is the
  // side of the nearest line crossed that faces the point; -2 when lines
  // crossed at the same distance (within rounding) disagree about it.
  int Ray(Point p, int axis, int dir) const {
    constexpr double kSamePlace = 1e-6;
    double along = axis ? p.x : p.y;  // the coordinate the ray keeps
    double from = axis ? p.y : p.x;
    double best = INFINITY;
    int sector = -1;
    bool contradicted = false;
    for (size_t n : strips_[axis][Strip(axis, along)]) {
      const Line &l = map_.lines[n];
      double a_keep = axis ? l.a.x : l.a.y, b_keep = axis ? l.b.x : l.b.y;
      if ((a_keep > along) == (b_keep > along)) continue;
      double a_run = axis ? l.a.y : l.a.x, b_run = axis ? l.b.y : l.b.x;
      double hit = a_run + (along - a_keep) * (b_run - a_run) / (b_keep - a_keep);
      double distance = (hit - from) * dir;
      if (distance <= 0 || distance > best + kSamePlace) continue;
      int facing = l.sector[Cross(l.a, l.b, p) > 0 ? 1 : 0];  // left of the line: side 1
      if (distance >= best - kSamePlace) {
        contradicted |= facing != sector;
        continue;
      }
      contradicted = false;
      best = distance;
      sector = facing;
    }
    return contradicted ? -2 : sector;
  }

  const MapData &map_;
  double origin_[2];
  std::vector<std::vector<size_t>> strips_[2];
};

// ---------------------------------------------------------------- the nodes

struct NodeLine {
  int x, y, dx, dy;
  int child[2];  // right, left
};

struct SegRef {
  int start, end;  // vertex numbers as written
  int linedef;     // 0xFFFF for a miniseg
  int side;
};

struct NodeSet {
  std::vector<NodeLine> nodes;
  std::vector<std::pair<int, int>> subsectors;  // seg count, first seg
  std::vector<SegRef> segs;
};

NodeSet ReadNodeSet(const Bytes &nodes, const Bytes &subsectors, const Bytes &segs,
                    size_t seg_size) {
  NodeSet set;
  for (size_t at = 0; at + 28 <= nodes.size(); at += 28)
    set.nodes.push_back({S16(nodes, at), S16(nodes, at + 2), S16(nodes, at + 4),
                         S16(nodes, at + 6), {U16(nodes, at + 24), U16(nodes, at + 26)}});
  for (size_t at = 0; at + 4 <= subsectors.size(); at += 4)
    set.subsectors.push_back({U16(subsectors, at), U16(subsectors, at + 2)});
  for (size_t at = 0; at + seg_size <= segs.size(); at += seg_size) {
    if (seg_size == 12)
      set.segs.push_back({U16(segs, at), U16(segs, at + 2), U16(segs, at + 6), U16(segs, at + 8)});
    else
      set.segs.push_back({U16(segs, at), U16(segs, at + 2), U16(segs, at + 4), U16(segs, at + 6)});
  }
  return set;
}

// The engines' side test: front (right, child 0) when strictly right of
// the node line.
int SideOf(const NodeLine &node, Point p) {
  double left = node.dy * (p.x - node.x);
  double right = (p.y - node.y) * node.dx;
  return right < left ? 0 : 1;
}

// The nodes a point passes on its way down, with the side taken at each.
struct Walk {
  std::vector<std::pair<int, int>> path;  // node number, side
  int subsector = -1;
};

// Walks from the given node (the root when -1) to a subsector. At the node
// numbered `flip` the other side is taken.
Walk WalkDown(const NodeSet &set, Point p, int from = -1, int flip = -1) {
  Walk walk;
  int count = static_cast<int>(set.nodes.size());
  if (count == 0) {
    walk.subsector = 0;
    return walk;
  }
  int node = from < 0 ? count - 1 : from;
  for (int steps = 0; steps <= count; steps++) {
    int side = SideOf(set.nodes[node], p) ^ (node == flip ? 1 : 0);
    walk.path.push_back({node, side});
    int next = set.nodes[node].child[side];
    if (next & 0x8000) {
      walk.subsector = next & 0x7FFF;
      return walk;
    }
    if (next >= count) break;
    node = next;
  }
  ADD_FAILURE() << "the node walk does not end in a subsector";
  return walk;
}

// The sector of a subsector: the side of its first seg that has a linedef.
int SubsectorSector(const NodeSet &set, const MapData &map, int subsector) {
  if (subsector < 0 || subsector >= static_cast<int>(set.subsectors.size())) return -3;
  auto [count, first] = set.subsectors[subsector];
  for (int n = first; n < first + count && n < static_cast<int>(set.segs.size()); n++) {
    const SegRef &seg = set.segs[n];
    if (seg.linedef == 0xFFFF) continue;
    if (seg.linedef >= static_cast<int>(map.lines.size())) return -3;
    return map.lines[seg.linedef].sector[seg.side & 1];
  }
  return -3;
}

// ---------------------------------------------------------------- checks

struct GLVertices {
  std::vector<Point> points;
};

GLVertices ReadGLVertices(const Bytes &lump) {
  GLVertices gl;
  bool v2 = lump.size() >= 4 && std::string(lump.begin(), lump.begin() + 4) == "gNd2";
  if (v2) {
    for (size_t at = 4; at + 8 <= lump.size(); at += 8)
      gl.points.push_back({S32(lump, at) / 65536.0, S32(lump, at + 4) / 65536.0});
  } else {
    for (size_t at = 0; at + 4 <= lump.size(); at += 4)
      gl.points.push_back({double(S16(lump, at)), double(S16(lump, at + 2))});
  }
  return gl;
}

struct PolygonFigures {
  int subsectors = 0, not_closed = 0, not_convex = 0;
  int duplicate_edges = 0;  // minisegs lying exactly over a wall of the same subsector
  int out_of_order = 0;     // closed, but listed out of cycle order
  double worst_bulge = 0;  // largest distance of a corner outside an edge
  double area = 0;
};

// Checks every GL subsector as a polygon and sums their areas.
PolygonFigures CheckGLPolygons(const NodeSet &gl, const MapData &map, const GLVertices &glv,
                               const std::string &level) {
  PolygonFigures figures;
  auto vertex = [&](int n, Point &out) {
    if (n & 0x8000) {
      if ((n & 0x7FFF) >= static_cast<int>(glv.points.size())) return false;
      out = glv.points[n & 0x7FFF];
    } else {
      if (n >= static_cast<int>(map.vertices.size())) return false;
      out = map.vertices[n];
    }
    return true;
  };
  for (size_t s = 0; s < gl.subsectors.size(); s++) {
    auto [count, first] = gl.subsectors[s];
    figures.subsectors++;
    std::vector<Point> starts, ends;
    bool sound = count >= 3 && first + count <= static_cast<int>(gl.segs.size());
    for (int n = first; sound && n < first + count; n++) {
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

struct PointFigures {
  long sampled = 0, inside = 0, ambiguous = 0;
  long wrong_normal = 0, wrong_gl = 0;
};

// FNV-1a of the level name: each level has its own points.
uint64_t SeedOf(const std::string &level) {
  uint64_t hash = 0xCBF29CE484222325u;
  for (unsigned char c : level) hash = (hash ^ c) * 0x100000001B3u;
  return hash;
}

PointFigures SamplePoints(const NodeSet &normal, const NodeSet &gl, const MapData &map,
                          const std::string &level, int samples) {
  PointFigures figures;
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
    for (const NodeSet *set : {&normal, &gl}) {
      Walk walk = WalkDown(*set, p);
      int found = SubsectorSector(*set, map, walk.subsector);
      if (found == expected) continue;
      (set == &normal ? figures.wrong_normal : figures.wrong_gl)++;
      ADD_FAILURE() << level << (set == &normal ? " NODES" : " GL_NODES") << " put (" << p.x << ","
                    << p.y << ") in sector " << found << " instead of " << expected;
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

  PointFigures total;
  std::printf("%-6s %9s %9s %12s %12s %8s %8s %7s %7s %5s %5s\n", "level", "subsecs",
              "bulge", "sector area", "GL area", "inside", "ambig", "NODES", "GL", "over",
              "order");
  for (const OutputLevel &level : levels) {
    for (const char *name : {"VERTEXES", "LINEDEFS", "SIDEDEFS", "SEGS", "SSECTORS", "NODES"})
      ASSERT_TRUE(level.lumps.count(name)) << level.name << " lacks " << name;
    for (const char *name : {"GL_VERT", "GL_SEGS", "GL_SSECT", "GL_NODES", "GL_PVS"})
      ASSERT_TRUE(level.gl_lumps.count(name)) << level.name << " lacks " << name;

    MapData map = ReadMap(level.lumps);
    NodeSet normal = ReadNodeSet(level.lumps.at("NODES"), level.lumps.at("SSECTORS"),
                                 level.lumps.at("SEGS"), 12);
    NodeSet gl = ReadNodeSet(level.gl_lumps.at("GL_NODES"), level.gl_lumps.at("GL_SSECT"),
                             level.gl_lumps.at("GL_SEGS"), 10);
    GLVertices glv = ReadGLVertices(level.gl_lumps.at("GL_VERT"));

    PolygonFigures polygons = CheckGLPolygons(gl, map, glv, level.name);
    double sector_area = SectorArea(map);
    EXPECT_NEAR(polygons.area, sector_area, sector_area * 1e-6) << level.name;

    PointFigures points = SamplePoints(normal, gl, map, level.name, 20000);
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
