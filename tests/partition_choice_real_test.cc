// The partition search's shortcuts (groups of segs settled from their
// boxes, distances skipped far from the line, candidates given up early,
// tallies inherited from the parent node) must pick the seg the plain
// reading of the rule picks, at every node: deeper nodes hold minisegs and
// pieces of split segs, which the roots do not.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "partition_check.h"
#include "real_wads.h"

namespace {

struct Case {
  const char *wad;
  int every;  // check every n-th node
};

class PartitionChoiceReal : public ::testing::TestWithParam<Case> {};

TEST_P(PartitionChoiceReal, TheSearchPicksWhatTheRulePicks) {
  REQUIRE_REAL_WAD(path, GetParam().wad);
  PartitionCheckFigures f = CheckPartitionsOfWad(path, GetParam().every);
  std::printf("%s: %d levels, %ld nodes, %ld checked (%ld with minisegs, %ld with split "
              "pieces), %ld differ\n",
              GetParam().wad, f.levels, f.nodes, f.checked, f.with_minisegs,
              f.with_split_pieces, f.differing);
  EXPECT_GT(f.levels, 0);
  EXPECT_EQ(f.differing, 0);
  // The sample must reach the nodes the roots cannot show.
  EXPECT_GT(f.with_minisegs, f.checked / 2);
  EXPECT_GT(f.with_split_pieces, f.checked / 4);
}

INSTANTIATE_TEST_SUITE_P(Wads, PartitionChoiceReal,
                         ::testing::Values(Case{"freedm.wad", 1}, Case{"freedoom2.wad", 7}),
                         [](const ::testing::TestParamInfo<Case> &info) {
                           std::string name = info.param.wad;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
