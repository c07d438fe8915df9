// Scoring waiting nodes ahead on a lent thread: the thread comes from the
// budget and goes back to it, and whatever the timing, every node takes
// the partition the plain reading of the rule gives.
#include "bsp/lookahead_scorer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "partition_check.h"
#include "real_wads.h"

namespace {

class QuietProgress : public Progress {
 public:
  void Tick() override {}
  bool Cancelled() override { return false; }
  void LevelSteps(int) override {}
  void LevelHeading(const std::string &) override {}
};

// Waits (a bounded time) for the scorer's thread to give its thread back.
bool BudgetComesBack(const ThreadBudget &budget, int free) {
  for (int i = 0; i < 2000 && budget.free() != free; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return budget.free() == free;
}

TEST(LookaheadScorer, HoldsABudgetThreadOnlyWhileItHasJobs) {
  QuietProgress progress;
  ThreadBudget none(0);
  LookaheadScorer starved(&none, progress);
  EXPECT_FALSE(starved.Ready());  // nothing is readied for a thread that never comes

  ThreadBudget one(1);
  LookaheadScorer scorer(&one, progress);
  ASSERT_TRUE(scorer.Ready());
  EXPECT_EQ(one.free(), 0);
  const int number = scorer.Post(PartitionSearch::AheadJob{});
  const PartitionSearch::AheadJob *job = scorer.Claim(number);
  // Claimed before the thread came to it, it was withdrawn; else scored
  // (a node with no candidate chooses none).
  if (job) {
    EXPECT_EQ(job->chosen, -1);
  }
  EXPECT_TRUE(BudgetComesBack(one, 1)) << "the thread stayed borrowed with no job left";
}

TEST(LookaheadScorer, AJobNotStartedIsScoredByTheClaimWhenEveryJobMustBe) {
  QuietProgress progress;
  ThreadBudget none(0);  // the scorer's own thread never runs
  LookaheadScorer scorer(&none, progress, /*score_every_job=*/true);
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
