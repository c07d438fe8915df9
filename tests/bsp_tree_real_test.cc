// The node tree of every level of the Freedoom and FreeDM WADs, checked by
// geometry alone: every seg lies on the side of each ancestor's node line
// (as the lumps hold it) that leads to it, no seg is lost or held twice, and every linedef
// side is covered end to end by its segs.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "blockmap/blockmap.h"
#include "bsp/make_segs.h"
#include "bsp/node_tree.h"
#include "bsp/seg_blocks.h"
#include "bsp/seg_division.h"
#include "level/level.h"
#include "driver/level_build.h"
#include "test_host.h"
#include "wad/level_lumps.h"
#include "wad/wad_reader.h"
#include "real_wads.h"
#include "test_wad.h"

namespace {

constexpr double kOnLine = 1.0 / 128.0;
// Split points are computed, not exact: allow for rounding in the last bits.
constexpr double kSlack = 1e-3;

// A directed line through a point.
struct Line {
  double x, y, dx, dy;

  // Signed distance of (px, py): positive on the right.
  double Side(double px, double py) const {
    return ((px - x) * dy - (py - y) * dx) / std::sqrt(dx * dx + dy * dy);
  }
};

// The exact line of a real seg: its linedef's, in the seg's direction.
Line LineOf(const Seg *seg) {
  const Vertex *a = seg->side == 0 ? seg->linedef->start_vertex : seg->linedef->end_vertex;
  const Vertex *b = seg->side == 0 ? seg->linedef->end_vertex : seg->linedef->start_vertex;
  return Line{a->x, a->y, b->x - a->x, b->y - a->y};
}

void CollectSegs(const NodeChild &child, std::vector<const Seg *> *out) {
  if (child.child_subsector) {
    for (const Seg *seg = child.child_subsector->seg_list; seg; seg = seg->next_seg)
      out->push_back(seg);
    return;
  }
  CollectSegs(child.child_node->left, out);
  CollectSegs(child.child_node->right, out);
}

bool AllOnSide(const Line &line, const std::vector<const Seg *> &segs, int side) {
  for (const Seg *seg : segs) {
    for (const Vertex *v : {seg->start_vertex, seg->end_vertex}) {
      double d = line.Side(v->x, v->y) * side;
      if (d < -(kOnLine + kSlack)) return false;
    }
  }
  return true;
}

// Checks both sides of the node against the line the node holds (the line
// its segs were divided by, exactly as written), then every node below.
// Returns the number of nodes whose sides do not hold.
int CheckSides(const Node *node, const std::string &level) {
  std::vector<const Seg *> left;
  std::vector<const Seg *> right;
  CollectSegs(node->left, &left);
  CollectSegs(node->right, &right);

  const Line line{double(node->x), double(node->y), double(node->dx), double(node->dy)};
  const bool divides = AllOnSide(line, right, +1) && AllOnSide(line, left, -1);
  int bad = divides ? 0 : 1;
  if (!divides)
    ADD_FAILURE() << level << ": node (" << node->x << "," << node->y << ") + (" << node->dx
                  << "," << node->dy << ") does not divide its segs";
  if (node->left.child_node) bad += CheckSides(node->left.child_node, level);
  if (node->right.child_node) bad += CheckSides(node->right.child_node, level);
  return bad;
}

double Along(const Seg *seg, const Vertex *v) {
  const Line line = LineOf(seg);
  return (v->x - line.x) * line.dx + (v->y - line.y) * line.dy;
}

// The pieces of each linedef side, in order along it, must run from its
// first vertex to its last through shared split vertices.
void CheckCoverage(const TestLevel *test, const std::vector<const Seg *> &segs, const std::string &level) {
  std::map<std::pair<const Linedef *, int>, std::vector<const Seg *>> pieces;
  for (const Seg *seg : segs)
    if (seg->linedef) pieces[{seg->linedef, seg->side}].push_back(seg);

  int sides = 0;
  for (const Linedef *line : test->level.linedefs) {
    for (int side : {0, 1}) {
      const Sidedef *sidedef = side == 0 ? line->right_side : line->left_side;
      if (!sidedef) continue;
      sides++;
      auto it = pieces.find({line, side});
      if (it == pieces.end()) {
        ADD_FAILURE() << level << ": linedef #" << line->index << " side " << side << " has no seg";
        continue;
      }
      std::vector<const Seg *> &list = it->second;
      std::stable_sort(list.begin(), list.end(), [](const Seg *a, const Seg *b) {
        return Along(a, a->start_vertex) < Along(b, b->start_vertex);
      });
      const Vertex *first = side == 0 ? line->start_vertex : line->end_vertex;
      const Vertex *last = side == 0 ? line->end_vertex : line->start_vertex;
      const Vertex *at = first;
      bool whole = true;
      for (const Seg *piece : list) {
        whole = whole && piece->start_vertex == at;
        at = piece->end_vertex;
      }
      whole = whole && at == last;
      EXPECT_TRUE(whole) << level << ": linedef #" << line->index << " side " << side
                         << " is not covered end to end by its " << list.size() << " segs";
    }
  }
  EXPECT_EQ(sides, static_cast<int>(pieces.size())) << level << ": segs of sides that do not exist";
}

void CheckLevel(const TestLevel *test, Node *root, Subsector *root_subsector, const std::string &level) {
  std::vector<const Seg *> segs;
  if (root) {
    CollectSegs(root->left, &segs);
    CollectSegs(root->right, &segs);
    EXPECT_EQ(CheckSides(root, level), 0) << level;
  } else {
    ASSERT_NE(root_subsector, nullptr) << level;
    NodeChild only{};
    only.child_subsector = root_subsector;
    CollectSegs(only, &segs);
  }

  // Every seg of the level sits in exactly one subsector, but minisegs
  // dropped for lying outside every subsector's walls, and only minisegs.
  std::set<const Seg *> distinct(segs.begin(), segs.end());
  EXPECT_EQ(distinct.size(), segs.size()) << level << ": a seg is held twice";
  int dropped = 0;
  for (const Seg *seg : test->bsp.segs) {
    if (seg->out_index != RemovedSeg) continue;
    dropped++;
    EXPECT_EQ(seg->linedef, nullptr) << level << ": a wall was dropped";
    EXPECT_EQ(distinct.count(seg), 0u) << level << ": a dropped miniseg is still held";
  }
  EXPECT_EQ(static_cast<int>(segs.size()) + dropped, test->bsp.segs.count()) << level;

  CheckCoverage(test, segs, level);
}

class BspTreeRealLevels : public ::testing::TestWithParam<const char *> {};

TEST_P(BspTreeRealLevels, EveryLevelDividesSoundly) {
  REQUIRE_REAL_WAD(path, GetParam());

  TestHost host;
  host.info.rebuild_normal_nodes = 1;
  TestWad wad(host);
  ASSERT_EQ(wad.Load(path.c_str()), 0);

  int levels = 0;
  while (TestLevel *test = wad.NextLevel()) {
    levels++;
    std::string level = test->level.name();
    ReadLevelMap(host.info, *test->lumps, test->bsp);
    SetupBlockGrid(test->grid, test->level, host.report);
    SegBlock *root_block = MakeSegs(test->bsp, BlockGridArea(test->grid));
    Node *root = nullptr;
    Subsector *root_subsector = nullptr;
    TreeResult result = BuildNodeTree(test->bsp, root_block, &root, &root_subsector, 0);
    RecycleBlock(test->bsp, root_block);
    EXPECT_EQ(result, TreeResult::Built) << level;
    if (result == TreeResult::Built) CheckLevel(test, root, root_subsector, level);
  }
  EXPECT_GT(levels, 0);
}

INSTANTIATE_TEST_SUITE_P(Freedoom, BspTreeRealLevels, REAL_WADS, RealWadTestName);

}  // namespace
