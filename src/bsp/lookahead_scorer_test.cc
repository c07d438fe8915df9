// Scoring waiting nodes ahead on a lent thread: the thread comes from the
// budget and goes back to it, and whatever the timing, every node takes
// the partition the plain reading of the rule gives.
#include "bsp/lookahead_scorer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "partition_check.h"
#include "real_wads.h"
#include "test_host.h"

namespace {

TEST(LookaheadScorer, HoldsABudgetThreadOnlyWhileItHasJobs) {
  TestHost host;
  ThreadBudget none(0);
  LookaheadScorer starved(&none, host.progress);
  EXPECT_FALSE(starved.Ready());  // nothing is readied for a thread that never comes

  ThreadBudget one(1);
  LookaheadScorer scorer(&one, host.progress);
  ASSERT_TRUE(scorer.Ready());
  EXPECT_EQ(one.free(), 0);
  // Whether the scorer's thread reached the job first (it is scored) or
  // the claim did (it is withdrawn), the thread is back once it returns.
  scorer.Claim(scorer.Post(PartitionSearch::AheadJob{}));
  EXPECT_EQ(one.free(), 1) << "the thread stayed borrowed with no job left";
}

TEST(LookaheadScorer, AJobNotStartedIsScoredByTheClaimWhenEveryJobMustBe) {
  TestHost host;
  ThreadBudget none(0);  // the scorer's own thread never runs
  LookaheadScorer scorer(&none, host.progress, /*score_every_job=*/true);
  const int number = scorer.Post(PartitionSearch::AheadJob{});
  const PartitionSearch::AheadJob *job = scorer.Claim(number);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->chosen, -1);
}

// Every node of freedm's levels built on two threads with every waiting
// node scored ahead: with the usual margin, and with none, where the
// bounds decide most candidates of a node that changed before its turn.
// Every fifth node is checked, as the reference scoring is slow under the
// thread sanitizer; all of them are built the same way.
TEST(LookaheadScorer, WaitingNodesScoredAheadTakeThePartitionsTheRuleGives) {
  REQUIRE_REAL_WAD(path, "freedm.wad");
  for (const int64_t margin : {AheadSettings{}.margin, int64_t{0}}) {
    SCOPED_TRACE("margin " + std::to_string(margin));
    AheadSettings ahead;
    ahead.margin = margin;
    ahead.score_every_job = true;
    const PartitionCheckFigures f = CheckPartitionsOfWad(path, 5, 2, 0, ahead);
    std::printf("%ld nodes checked; scored ahead %ld, changed before their turn %ld, given up ahead "
                "and scored again %ld\n",
                f.checked, f.search.ahead_nodes, f.search.ahead_changed_nodes, f.search.ahead_rescored);
    EXPECT_EQ(f.differing, 0);
    EXPECT_GT(f.search.ahead_changed_nodes, 0);
    if (margin == 0) {
      EXPECT_GT(f.search.ahead_rescored, 0);
    }
  }
}

}  // namespace
