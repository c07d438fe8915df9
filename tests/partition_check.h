// Checks the build's partition search against the plain reading of the
// rule (reference_partition.h) at the nodes the tree builder visits, on
// every level of a WAD.
#ifndef TARVIK_TESTS_PARTITION_CHECK_H
#define TARVIK_TESTS_PARTITION_CHECK_H

#include <gtest/gtest.h>

#include <string>

#include "blockmap/blockmap.h"
#include "bsp/make_segs.h"
#include "bsp/node_tree.h"
#include "bsp/partition_search.h"
#include "bsp/seg_blocks.h"
#include "bsp/seg_division.h"
#include "level/level.h"
#include "driver/level_build.h"
#include "reference_partition.h"
#include "test_host.h"
#include "wad/level_lumps.h"
#include "wad/wad_reader.h"
#include "test_wad.h"

struct PartitionCheckFigures {
  int levels = 0;
  long nodes = 0;              // nodes visited, leaves included
  long checked = 0;            // nodes compared with the reference
  long with_minisegs = 0;      // checked nodes holding minisegs
  long with_split_pieces = 0;  // checked nodes holding pieces of split segs
  long differing = 0;
  PartitionSearch::Figures search;  // how the build's search scored, summed
};

// Compares the choice at every `every`-th node visited (the first one,
// each level's root, included).
class ReferenceObserver : public PartitionObserver {
 public:
  ReferenceObserver(int every, int factor, PartitionCheckFigures *figures)
      : every_(every), factor_(factor), figures_(figures) {}

  void PartitionChosen(const SegBlock *top, const Seg *partition) override {
    if (figures_->nodes++ % every_ != 0) return;
    figures_->checked++;
    std::vector<const Seg *> segs;
    reference_partition::SegsInCandidateOrder(top, &segs);
    bool mini = false, piece = false;
    for (const Seg *seg : segs) {
      mini |= !seg->linedef;
      piece |= seg->linedef && ((seg->start_vertex != seg->linedef->start_vertex &&
                                 seg->start_vertex != seg->linedef->end_vertex) ||
                                (seg->end_vertex != seg->linedef->start_vertex &&
                                 seg->end_vertex != seg->linedef->end_vertex));
    }
    figures_->with_minisegs += mini;
    figures_->with_split_pieces += piece;
    const Seg *expected = reference_partition::Choice(top, factor_);
    if (partition != expected) {
      figures_->differing++;
      ADD_FAILURE() << level <<  " node " << figures_->nodes - 1 << " of "
                    << segs.size() << " segs: the search chose another partition than the rule";
    }
  }

  void SearchDone(const PartitionSearch::Figures &f) override {
    figures_->search.fresh_nodes += f.fresh_nodes;
    figures_->search.full_nodes += f.full_nodes;
    figures_->search.inherited_nodes += f.inherited_nodes;
    figures_->search.inherited_candidates += f.inherited_candidates;
    figures_->search.rescored_candidates += f.rescored_candidates;
    figures_->search.ahead_nodes += f.ahead_nodes;
    figures_->search.ahead_changed_nodes += f.ahead_changed_nodes;
    figures_->search.ahead_rescored += f.ahead_rescored;
    figures_->search.changed_segs += f.changed_segs;
  }

  std::string level;  // the name of the level being built

 private:
  int every_;
  int factor_;
  PartitionCheckFigures *figures_;
};

// Builds every level of the WAD at path, checking every `every`-th node,
// with the search on `threads` threads and the root block's box drawn in
// by `area_inset` units on every side (segs beyond the block boxes), and
// nodes scored ahead as `ahead` says.
inline PartitionCheckFigures CheckPartitionsOfWad(const std::string &path, int every, int threads = 1,
                                                  int area_inset = 0, const AheadSettings &ahead = {}) {
  PartitionCheckFigures figures;
  TestHost host;
  host.info.rebuild_normal_nodes = 1;
  TestWad wad(host);
  EXPECT_EQ(wad.Load(path.c_str()), 0) << path;
  ReferenceObserver observer(every, host.info.split_factor, &figures);
  while (TestLevel *test = wad.NextLevel()) {
    figures.levels++;
    observer.level = test->level.name();
    ReadLevelMap(host.info, *test->lumps, test->bsp);
    SetupBlockGrid(test->grid, test->level, host.report);
    BBox area = BlockGridArea(test->grid);
    area.min_x += area_inset;
    area.min_y += area_inset;
    area.max_x -= area_inset;
    area.max_y -= area_inset;
    test->bsp.set_search_threads(threads);
    test->bsp.ahead = ahead;
    SegBlock *root_block = MakeSegs(test->bsp, area);
    Node *root = nullptr;
    Subsector *root_subsector = nullptr;
    EXPECT_EQ(BuildNodeTree(test->bsp, root_block, &root, &root_subsector, 0, &observer), TreeResult::Built)
        << test->level.name();
    RecycleBlock(test->bsp, root_block);
  }
  return figures;
}

#endif
