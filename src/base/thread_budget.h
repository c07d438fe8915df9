// The threads one run may keep busy, shared by everything that can use
// more than one: the level workers hold one each, and a level's partition
// search or line-of-sight table borrows what is free for as long as one
// parallel step lasts. A worker that runs out of levels gives its thread
// back, so the last levels of a WAD are built on every core without ever
// running more threads than the run was given.
//
//   ThreadBudget budget(1);          // one thread free beside the caller
//   BorrowedThreads extra(&budget, 3);
//   crew.Run(1 + extra.count(), ...);  // 2 parts; the thread goes back after
//
// What a step borrows depends on the moment, so everything run this way
// must give the same result on any number of threads.
#ifndef TARVIK_BASE_THREAD_BUDGET_H
#define TARVIK_BASE_THREAD_BUDGET_H

#include <algorithm>
#include <atomic>

class ThreadBudget {
 public:
  explicit ThreadBudget(int free) : free_(std::max(free, 0)) {}
  ThreadBudget(const ThreadBudget &) = delete;
  ThreadBudget &operator=(const ThreadBudget &) = delete;

  // Takes up to `wanted` threads, as many as are free; how many it took.
  int Take(int wanted) {
    int free = free_.load(std::memory_order_relaxed);
    for (;;) {
      const int taken = std::min(std::max(wanted, 0), free);
      if (taken == 0) return 0;
      if (free_.compare_exchange_weak(free, free - taken, std::memory_order_acquire,
                                      std::memory_order_relaxed))
        return taken;
    }
  }
  void Give(int count) { free_.fetch_add(count, std::memory_order_release); }
  int free() const { return free_.load(std::memory_order_relaxed); }

 private:
  std::atomic<int> free_;
};

// Threads taken from a budget for one step, given back at its end. With
// no budget, the step has the threads it asked for.
class BorrowedThreads {
 public:
  BorrowedThreads(ThreadBudget *budget, int wanted)
      : budget_(budget), count_(budget ? budget->Take(wanted) : std::max(wanted, 0)) {}
  ~BorrowedThreads() {
    if (budget_ && count_ > 0) budget_->Give(count_);
  }
  BorrowedThreads(const BorrowedThreads &) = delete;
  BorrowedThreads &operator=(const BorrowedThreads &) = delete;

  int count() const { return count_; }

 private:
  ThreadBudget *budget_;
  int count_;
};

#endif
