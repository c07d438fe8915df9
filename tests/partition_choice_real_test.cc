// The partition search's shortcuts (grouped segs settled from their boxes,
// distances skipped far from the line, candidates given up early) must
// pick the same seg as scoring every candidate seg by seg to the end. Checked
// on the root nodes of real levels, where every kind of seg occurs.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "blockmap/blockmap.h"
#include "bsp/make_segs.h"
#include "bsp/partition_search.h"
#include "bsp/seg_blocks.h"
#include "bsp/seg_division.h"
#include "level/level.h"
#include "level/level_sequence.h"
#include "real_wads.h"
#include "test_host.h"
#include "wad/level_lumps.h"
#include "wad/wad_reader.h"

namespace {

void CandidateOrder(const SegBlock *block, std::vector<const Seg *> *out) {
  for (const Seg *seg = block->seg_list; seg; seg = seg->next_seg) out->push_back(seg);
  for (const SegBlock *child : block->children)
    if (child) CandidateOrder(child, out);
}

// The first real seg of least full cost, every candidate scored to the end.
const Seg *ReferenceChoice(const SegBlock *top) {
  std::vector<const Seg *> order;
  CandidateOrder(top, &order);
  const Seg *best = nullptr;
  int64_t best_cost = 2147483647;
  for (const Seg *seg : order) {
    if (!seg->linedef) continue;
    int64_t cost = ScorePartition(top, seg, std::numeric_limits<int64_t>::max());
    if (cost >= 0 && cost < best_cost) {
      best_cost = cost;
      best = seg;
    }
  }
  return best;
}

struct LevelRelease {
  ~LevelRelease() {
    ReleaseLevel();
    ReleaseCutPool();
    ReleaseBlockPool();
  }
};

TEST(PartitionChoiceReal, ShortcutsPickTheSameRootPartition) {
  REQUIRE_REAL_WAD(path, "freedm.wad");

  TestHost host;
  host.info.rebuild_normal_nodes = 1;
  host.Install();
  ASSERT_EQ(LoadWad(path.c_str()), 0);
  int levels = 0;
  for (; AdvanceLevel(); levels++) {
    LevelRelease release;
    ReadLevel();
    SetupBlockGrid();
    SegBlock *root = MakeSegs();
    const Seg *expected = ReferenceChoice(root);
    EXPECT_NE(expected, nullptr) << GetLevelName();
    EXPECT_EQ(ChoosePartition(root, 4), expected) << GetLevelName();
    RecycleBlock(root);
  }
  ReleaseWads();
  EXPECT_GT(levels, 0);
}

}  // namespace
