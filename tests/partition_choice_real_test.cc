// The partition search's shortcuts (groups of segs settled from their
// boxes, distances skipped far from the line, candidates given up early,
// tallies inherited from the parent node) must pick the seg the plain
// reading of the rule picks, at every node: deeper nodes hold minisegs and
// pieces of split segs, which the roots do not. On two threads the nodes
// waiting for their turn are scored ahead, and splits made before their
// turn change some of them: those must pick the same seg too.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "partition_check.h"
#include "real_wads.h"

namespace {

struct Case {
  const char *wad;
  int every;    // check every n-th node
  int threads;  // 2: waiting nodes scored ahead, every one of them
  int64_t margin = AheadSettings{}.margin;
};

class PartitionChoiceReal : public ::testing::TestWithParam<Case> {};

TEST_P(PartitionChoiceReal, TheSearchPicksWhatTheRulePicks) {
  REQUIRE_REAL_WAD(path, GetParam().wad);
  AheadSettings ahead;
  ahead.margin = GetParam().margin;
  ahead.score_every_job = true;
  PartitionCheckFigures f = CheckPartitionsOfWad(path, GetParam().every, GetParam().threads, 0, ahead);
  std::printf("%s: %d levels, %ld nodes, %ld checked (%ld with minisegs, %ld with split "
              "pieces), %ld differ\n",
              GetParam().wad, f.levels, f.nodes, f.checked, f.with_minisegs,
              f.with_split_pieces, f.differing);
  EXPECT_GT(f.levels, 0);
  EXPECT_EQ(f.differing, 0);
  // The sample must reach the nodes the roots cannot show.
  EXPECT_GT(f.with_minisegs, f.checked / 2);
  EXPECT_GT(f.with_split_pieces, f.checked / 4);
  if (GetParam().threads > 1) {
    std::printf("scored ahead: %ld nodes, %ld of them changed before their turn, %ld candidates "
                "given up ahead scored again\n",
                f.search.ahead_nodes, f.search.ahead_changed_nodes, f.search.ahead_rescored);
    EXPECT_GT(f.search.ahead_changed_nodes, 0);
    // With no margin, bounds decide often, and scoring again must happen.
    if (GetParam().margin == 0) {
      EXPECT_GT(f.search.ahead_rescored, 0);
    }
  }
}

// Two threads with no margin: a candidate is given up ahead as soon as it
// cannot beat the cheapest before it, so after changes the bounds, not
// the tallies, decide most candidates.
INSTANTIATE_TEST_SUITE_P(Wads, PartitionChoiceReal,
                         ::testing::Values(Case{"freedm.wad", 1, 1}, Case{"freedoom2.wad", 7, 1},
                                           Case{"freedm.wad", 1, 2}, Case{"freedoom2.wad", 3, 2},
                                           Case{"freedm.wad", 1, 2, 0}, Case{"freedoom2.wad", 3, 2, 0}),
                         [](const ::testing::TestParamInfo<Case> &info) {
                           std::string name = info.param.wad;
                           return name.substr(0, name.find('.')) + "_" + std::to_string(info.param.threads) +
                                  "_threads" + (info.param.margin == 0 ? "_no_margin" : "");
                         });

}  // namespace
