// The angle routine on the real levels: every pair of deltas the build can
// hand to AngleOf, checked to be correctly rounded, and compared with the C
// library's atan2 so that any level where the two differ is on record.
//
// AngleOf sees the deltas of linedefs, of seg pieces before and after each
// split, of partition lines at the vertices they cross, and from each
// subsector's middle to its segs' starts. Every piece of a line, at any
// moment of the build, runs between two of the vertices that the finished
// segs on that line end at, so all ordered pairs of those vertices cover the
// first three.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "blockmap/blockmap.h"
#include "bsp/make_segs.h"
#include "bsp/node_tree.h"
#include "bsp/seg_blocks.h"
#include "bsp/seg_division.h"
#include "correct_rounding.h"
#include "base/exact_atan2.h"
#include "level/level.h"
#include "driver/level_build.h"
#include "real_wads.h"
#include "test_host.h"
#include "wad/level_lumps.h"
#include "wad/wad_reader.h"
#include "test_wad.h"

namespace {

uint64_t Bits(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// Distinct (dx, dy) pairs, by their bits.
class DeltaSet {
 public:
  void Add(double dx, double dy) { pairs_.insert({Bits(dx), Bits(dy)}); }
  void AddBothWays(const Vertex *a, const Vertex *b) {
    Add(b->x - a->x, b->y - a->y);
    Add(a->x - b->x, a->y - b->y);
  }
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (const auto &[dx, dy] : pairs_) {
      double x, y;
      std::memcpy(&x, &dx, sizeof x);
      std::memcpy(&y, &dy, sizeof y);
      visit(x, y);
    }
  }
  size_t size() const { return pairs_.size(); }

 private:
  std::set<std::pair<uint64_t, uint64_t>> pairs_;
};

void CollectSubsectors(const NodeChild &child, std::vector<const Subsector *> *out) {
  if (child.child_subsector) {
    out->push_back(child.child_subsector);
    return;
  }
  CollectSubsectors(child.child_node->left, out);
  CollectSubsectors(child.child_node->right, out);
}

void GatherDeltas(const TestLevel *test, const Node *root, Subsector *root_subsector, DeltaSet *deltas) {
  std::vector<const Subsector *> subsectors;
  if (root) {
    CollectSubsectors(root->left, &subsectors);
    CollectSubsectors(root->right, &subsectors);
  } else {
    subsectors.push_back(root_subsector);
  }
  std::map<const Linedef *, std::set<const Vertex *>> on_line;
  for (const Subsector *sub : subsectors) {
    for (const Seg *seg = sub->seg_list; seg; seg = seg->next_seg) {
      deltas->Add(seg->start_vertex->x - sub->middle_x, seg->start_vertex->y - sub->middle_y);
      on_line[seg->origin_linedef].insert(seg->start_vertex);
      on_line[seg->origin_linedef].insert(seg->end_vertex);
    }
  }
  for (const Linedef *line : test->level.linedefs)
    deltas->AddBothWays(line->start_vertex, line->end_vertex);
  for (const auto &[line, vertex_set] : on_line) {
    ASSERT_NE(line, nullptr) << "a seg on no linedef's line";
    std::vector<const Vertex *> vertices(vertex_set.begin(), vertex_set.end());
    for (size_t i = 0; i < vertices.size(); i++)
      for (size_t j = i + 1; j < vertices.size(); j++) deltas->AddBothWays(vertices[i], vertices[j]);
  }
}

class ExactAtan2RealLevels : public ::testing::TestWithParam<const char *> {};

TEST_P(ExactAtan2RealLevels, EveryAngleOfTheBuildIsCorrectlyRounded) {
  REQUIRE_RECORDED_REAL_WAD(path, GetParam());

  TestHost host;
  host.info.rebuild_normal_nodes = 1;
  TestWad wad(host);
  ASSERT_EQ(wad.Load(path.c_str()), 0);
  size_t total = 0;
  int library_differs = 0;
  while (TestLevel *test = wad.NextLevel()) {
    std::string level = test->level.name();
    ReadLevelMap(host.info, *test->lumps, test->bsp);
    SetupBlockGrid(test->grid, test->level, host.report);
    SegBlock *root_block = MakeSegs(test->bsp, BlockGridArea(test->grid));
    Node *root = nullptr;
    Subsector *root_subsector = nullptr;
    TreeResult result = BuildNodeTree(test->bsp, root_block, &root, &root_subsector, 0);
    RecycleBlock(test->bsp, root_block);
    ASSERT_EQ(result, TreeResult::Built) << level;
    DeltaSet deltas;
    GatherDeltas(test, root, root_subsector, &deltas);
    total += deltas.size();
    deltas.ForEach([&](double dx, double dy) {
      double ours = ExactAtan2(dy, dx);
      std::optional<double> correct = CorrectlyRoundedAtan2(dy, dx);
      ASSERT_TRUE(correct.has_value()) << level << std::hexfloat << " too close to call: " << dx << ", " << dy;
      EXPECT_EQ(Bits(ours), Bits(*correct)) << level << std::hexfloat << " dx " << dx << " dy " << dy;
      double library = std::atan2(dy, dx);
      if (Bits(library) != Bits(ours) && ++library_differs <= 5) {
        std::printf("%s: atan2(%a, %a): correctly rounded %a, C library %a\n", level.c_str(), dy,
                    dx, ours, library);
      }
    });
  }
  std::printf("%s: %zu distinct deltas, the C library's atan2 differs on %d\n", GetParam(), total,
              library_differs);
  EXPECT_GT(total, 10000u);
}

INSTANTIATE_TEST_SUITE_P(Freedoom, ExactAtan2RealLevels, REAL_WADS, RealWadTestName);

}  // namespace
