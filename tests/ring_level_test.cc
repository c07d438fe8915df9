// The nested-ring level: a tree thousands deep, built by the search with
// inherited tallies. Its choices are checked against the plain reading of
// the rule at every node of a smaller ring level, and the full level's
// output is read back and checked like the real levels': closed convex GL
// subsectors covering the sectors' area, and points walked down both node
// trees landing in the sector they lie in.
#include "ring_level.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <tarvik/tarvik.h>
#include "node_output_reader.h"
#include "node_point_check.h"
#include "partition_check.h"
#include "test_host.h"
#include "wad_fixture.h"

namespace {

// Each way the search can run: in turn; on two threads (big nodes tallied
// in parts, new candidates measured in parts); and with segs lying beyond
// the block boxes, where whole blocks cannot be counted at once.
TEST(RingLevel, EveryNodeTakesThePartitionTheRuleGives) {
  RingShape shape;
  shape.rings = 18;
  shape.sides = 24;
  shape.outer_radius = 256;
  std::string path = WriteTempFile(RingLevelWad(shape));
  struct Case {
    int threads, area_inset;
  };
  for (const Case c : {Case{1, 0}, Case{2, 0}, Case{1, 64}, Case{2, 64}}) {
    SCOPED_TRACE("threads " + std::to_string(c.threads) + ", area inset " +
                  std::to_string(c.area_inset));
    PartitionCheckFigures f = CheckPartitionsOfWad(path, 1, c.threads, c.area_inset);
    std::printf("%ld nodes checked, %ld with minisegs, %ld with split pieces; search: %ld fresh, "
                "%ld in full, %ld inherited\n",
                f.checked, f.with_minisegs, f.with_split_pieces, f.search.fresh_nodes,
                f.search.full_nodes, f.search.inherited_nodes);
    EXPECT_EQ(f.differing, 0);
    EXPECT_GT(f.checked, 100);
    // Inherited tallies chose the big side of every lopsided node (about a
    // third of them; the small sides are scored from scratch).
    EXPECT_GT(f.search.inherited_nodes, f.checked / 4);
    EXPECT_GT(f.search.rescored_candidates, 0);
  }
}

// ---------------------------------------------------------------- output

using P = NodeVertex;

double Cross(P o, P a, P b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Whether the point lies on some line (within rounding): there the tree
// may take either side, as the engine's walk does.
bool OnSomeLine(const std::vector<MapLine> &lines, P p) {
  for (const MapLine &l : lines) {
    const double length = std::hypot(l.b.x - l.a.x, l.b.y - l.a.y);
    if (std::fabs(Cross(l.a, l.b, p)) / length > 1e-9) continue;
    const double along = ((p.x - l.a.x) * (l.b.x - l.a.x) + (p.y - l.a.y) * (l.b.y - l.a.y)) / length;
    if (along >= 0 && along <= length) return true;
  }
  return false;
}

// Builds normal and GL nodes of input into output on that many threads (0:
// the machine's), quietly, reporting to host; the result code.
int BuildNodes(TestHost &host, const std::string &input, const std::string &output, int threads) {
  BuildInfo info;
  info.input_path = input;
  info.output_path = output;
  info.rebuild_normal_nodes = 1;
  info.hide_progress = 1;
  info.threads = threads;
  BuildComms comms;
  int result = ValidateSettings(info, comms);
  if (result == BuildSucceeded) result = RunBuild(info, host.funcs, comms);
  EXPECT_EQ(result, BuildSucceeded) << comms.error_text;
  return result;
}

// Nodes thousands deep whose big sides are tallied in parts and whose new
// candidates are measured in parts on several threads: the bytes must be
// those of the build in turn.
TEST(RingLevel, EveryThreadCountGivesTheSameBytes) {
  std::string input = WriteTempFile(RingLevelWad(RingShape{}));
  auto build = [&](int threads) {
    TestHost host;
    std::string output = TempPath();
    EXPECT_EQ(BuildNodes(host, input, output, threads), BuildSucceeded);
    Bytes bytes = ReadFileBytes(output);
    std::remove(output.c_str());
    return bytes;
  };
  const Bytes one = build(1);
  ASSERT_GT(one.size(), 100000u);
  for (int threads : {2, 3}) EXPECT_TRUE(build(threads) == one) << threads << " threads";
}

// Every walk of the tree, from building it to writing it, keeps its own
// stack: a build thousands of nodes deep fits in a thread's small stack.
TEST(RingLevel, TheWholeBuildFitsInASmallStack) {
  TestHost host;
  struct Run {
    TestHost &host;
    std::string input, output;
    int result = BuildFailed;
  } run{host, WriteTempFile(RingLevelWad(RingShape{})), TempPath()};
  auto body = [](void *arg) -> void * {
    Run &r = *static_cast<Run *>(arg);
    r.result = BuildNodes(r.host, r.input, r.output, 1);
    return nullptr;
  };
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  // About 36 bytes a node of the tree's depth: too little for a frame a
  // node, were any walk of the tree to recurse.
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 128 * 1024), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, body, &run), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(run.result, BuildSucceeded);
  // The tree is the one thousands deep.
  EXPECT_EQ(host.CountMessages("Heights of left and right subtrees = (3644,1)"), 1);
  std::remove(run.output.c_str());
}

TEST(RingLevel, NodesAgreeWithTheMap) {
  std::string input = WriteTempFile(RingLevelWad(RingShape{}));
  std::string output = TempPath();
  TestHost host;
  ASSERT_EQ(BuildNodes(host, input, output, 0), BuildSucceeded);
  // A degenerate tree: the partitions peel a few segs off at each node.
  EXPECT_EQ(host.CountMessages("Heights of left and right subtrees = (3644,1)"), 1);

  WadImage wad = ReadWadFile(output);
  auto lump = [&](const std::string &name) -> const Bytes & {
    const WadEntry *entry = FindEntry(wad, name);
    EXPECT_NE(entry, nullptr) << name;
    static const Bytes none;
    return entry ? entry->data : none;
  };
  MapGeometry map = ReadMapGeometry(lump("VERTEXES"), lump("LINEDEFS"), lump("SIDEDEFS"));
  const std::vector<MapLine> &lines = map.lines;
  double sector_area = 0;
  for (const MapLine &l : lines) {
    double edge = l.a.x * l.b.y - l.b.x * l.a.y;
    if (l.sector[0] >= 0) sector_area -= edge / 2;
    if (l.sector[1] >= 0) sector_area += edge / 2;
  }
  ASSERT_EQ(lines.size(), 124u * 40);

  NodeModel normal, gl;
  std::string error;
  ASSERT_TRUE(DecodeNormalNodes(lump("VERTEXES"), lump("SEGS"), lump("SSECTORS"), lump("NODES"),
                                normal, error))
      << error;
  ASSERT_TRUE(DecodeGlNodes(lump("VERTEXES"), lump("GL_VERT"), lump("GL_SEGS"), lump("GL_SSECT"),
                            lump("GL_NODES"), gl, error))
      << error;
  ASSERT_EQ(gl.format, NodeFormat::kGlV2);
  auto vertex = [&](VertexRef ref) {
    return (ref.added ? gl.added_vertices : gl.map_vertices).at(ref.index);
  };

  // Every GL subsector closed (each corner starts as many edges as end
  // there), clockwise and convex; together they cover the sectors.
  double gl_area = 0;
  int not_closed = 0, not_convex = 0;
  for (const NodeSubsector &sub : gl.subsectors) {
    std::map<std::pair<double, double>, int> balance;
    std::vector<std::pair<P, P>> edges;
    for (uint64_t n = sub.first; n < uint64_t{sub.first} + sub.count; n++) {
      P a = vertex(gl.segs.at(n).start), b = vertex(gl.segs.at(n).end);
      edges.push_back({a, b});
      balance[{a.x, a.y}]++;
      balance[{b.x, b.y}]--;
      gl_area -= (a.x * b.y - b.x * a.y) / 2;
    }
    for (const auto &[corner, n] : balance) not_closed += n != 0;
    for (const auto &[a, b] : edges)
      for (const auto &[c, d] : edges)
        not_convex += Cross(a, b, c) / std::hypot(b.x - a.x, b.y - a.y) > 1.0 / 64;
  }
  EXPECT_EQ(not_closed, 0);
  EXPECT_EQ(not_convex, 0);
  EXPECT_NEAR(gl_area, sector_area, sector_area * 1e-6);

  // Points on a grid (off the whole-number lines), walked down both trees.
  // A node line is the very line its segs were divided by, so every point
  // clear of the lines lands in its own sector; a point exactly on a ring's
  // line (the rings' slopes pass through some of the grid's half units)
  // belongs to both sides.
  SectorFinder finder(map);
  int inside = 0, on_lines = 0, wrong_normal = 0, wrong_gl = 0;
  for (double y = -511.5; y < 512; y += 3)
    for (double x = -511.5; x < 512; x += 3) {
      int expected = finder.SectorAt({x, y});
      if (expected < 0) continue;
      const bool wrong_in_normal =
          SubsectorSector(normal, map, WalkToSubsector(normal, {x, y})) != expected;
      const bool wrong_in_gl = SubsectorSector(gl, map, WalkToSubsector(gl, {x, y})) != expected;
      if ((wrong_in_normal || wrong_in_gl) && OnSomeLine(lines, {x, y})) {
        on_lines++;
        continue;
      }
      inside++;
      wrong_normal += wrong_in_normal;
      wrong_gl += wrong_in_gl;
    }
  std::printf("%d points inside, misrouted: NODES %d, GL_NODES %d; %d more on lines\n", inside,
              wrong_normal, wrong_gl, on_lines);
  EXPECT_GT(inside, 80000);
  EXPECT_EQ(wrong_normal, 0);
  EXPECT_EQ(wrong_gl, 0);
  std::remove(output.c_str());
}

}  // namespace
