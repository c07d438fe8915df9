// Scoring the candidates of nodes the tree build will come back to, on a
// thread lent by the run's budget, while the build goes on with the other
// side of their parent on the calling thread.
//
// A node's two sides cannot be built at once: a split on one side also
// splits the twin, on the other side, of a seg lying on the line between
// them, and the numbering of what each side makes follows the order of the
// build. The waiting side's candidates can be scored early all the same,
// from a copy of its segs (PartitionSearch::ReadyAhead), and what was
// found holds, or is brought up to date exactly, in its turn
// (PartitionSearch::TakeAhead); so the tree does not depend on whether or
// when a job ran.
//
//   LookaheadScorer ahead(budget, progress);
//   if (ahead.Ready() && search.ReadyAhead(right, gets, margin, &job)) n = ahead.Post(std::move(job));
//   ...                                     // the left side is built
//   if (!search.TakeAhead(ahead.Claim(n), set, right, depth, gets, &partition))
//     partition = search.Choose(right, depth, gets);
#ifndef TARVIK_BSP_LOOKAHEAD_SCORER_H
#define TARVIK_BSP_LOOKAHEAD_SCORER_H

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/progress.h"
#include "base/thread_budget.h"
#include "bsp/partition_search.h"

class LookaheadScorer {
 public:
  // With no budget the scorer always has its thread. With
  // score_every_job, a job not started when claimed is scored by the
  // claiming thread instead of withdrawn (AheadSettings).
  LookaheadScorer(ThreadBudget *budget, Progress &progress, bool score_every_job = false)
      : budget_(budget), progress_(progress), score_every_job_(score_every_job) {}
  LookaheadScorer(const LookaheadScorer &) = delete;
  LookaheadScorer &operator=(const LookaheadScorer &) = delete;
  // Withdraws the jobs not started, waits for the one being scored.
  ~LookaheadScorer();

  // Whether a job posted now would be taken up: the scorer holds a thread
  // from the budget, or has just borrowed one. It keeps it until it runs
  // out of jobs, so nothing is readied for a thread that never comes.
  bool Ready();
  // Queues a job (after Ready); the number to claim it by.
  int Post(PartitionSearch::AheadJob job);
  // The job with its candidates scored: waits for it when it is being
  // worked on. None when it was not started yet (it is withdrawn) or
  // stopped on a cancel request. Valid until the next Claim.
  const PartitionSearch::AheadJob *Claim(int number);

 private:
  enum class State { Queued, Running, Scored, Stopped, Claimed };
  struct Slot {
    PartitionSearch::AheadJob job;
    State state = State::Queued;
  };
  void Serve();
  // Gives the budget's thread back when no job waits and none is being
  // scored on it: a scorer out of jobs holds no thread.
  void ReleaseWhenIdle();
  // Scores the job of the slot, taken off the queue, with the lock given
  // up meanwhile.
  void Score(Slot &slot, std::unique_lock<std::mutex> &lock);

  ThreadBudget *const budget_;
  Progress &progress_;
  const bool score_every_job_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<Slot>> slots_;  // by number
  std::deque<int> queue_;                     // numbers, oldest first
  bool has_thread_ = false;  // holds a thread from the budget (or needs none)
  bool serving_ = false;     // its thread is scoring a job
  bool closing_ = false;
  std::thread thread_;
  PartitionSearch::AheadJob claimed_;  // the job Claim gave last
};

#endif
