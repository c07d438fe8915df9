/*
 * Checks that loans never exceed the budget and return when their scope ends, first on one thread,
 * then with four competing.
 */
#include "base/thread_budget.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(ThreadBudget, StepsBorrowWhatIsFreeAndGiveItBack) {
  ThreadBudget budget(3);
  {
    BorrowedThreads first(&budget, 2);
    EXPECT_EQ(first.count(), 2);
    BorrowedThreads second(&budget, 2);  // only one left
    EXPECT_EQ(second.count(), 1);
    BorrowedThreads third(&budget, 1);
    EXPECT_EQ(third.count(), 0);
    EXPECT_EQ(budget.free(), 0);
  }
  EXPECT_EQ(budget.free(), 3);
  budget.Give(1);  // a worker out of levels
  BorrowedThreads all(&budget, 8);
  // The three returned plus the one given make four, though eight were wanted.
  EXPECT_EQ(all.count(), 4);
}

TEST(ThreadBudget, WithoutABudgetAStepHasWhatItAsks) {
  BorrowedThreads extra(nullptr, 3);
  EXPECT_EQ(extra.count(), 3);
  BorrowedThreads none(nullptr, -1);
  EXPECT_EQ(none.count(), 0);
}

TEST(ThreadBudget, NeverLendsMoreThanItHasUnderContention) {
  ThreadBudget budget(2);
  std::atomic<int> held{0}, most{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; i++) {
        BorrowedThreads b(&budget, 2);
        // fetch_add returns the value before the addition, so the own count is added again to get
        // the new total.
        const int now = held.fetch_add(b.count()) + b.count();
        int seen = most.load();
        // Raises most to now; a failed exchange reloads seen, and the loop ends once another
        // thread has stored as much.
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        // Must come before b is destroyed: threads given back first could be borrowed and counted
        // twice, pushing held above 2.
        held.fetch_sub(b.count());
      }
    });
  }
  for (std::thread &t : threads) t.join();
  EXPECT_LE(most.load(), 2);
  EXPECT_GT(most.load(), 0);
  EXPECT_EQ(budget.free(), 2);
}

}  // namespace
