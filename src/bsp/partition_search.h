// Choosing the partition seg of a node: the hot path of the whole build.
// How one candidate is scored is in seg_scan.h.
#ifndef TARVIK_BSP_PARTITION_SEARCH_H
#define TARVIK_BSP_PARTITION_SEARCH_H

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "bsp/bsp_records.h"
#include "base/progress.h"
#include "base/thread_budget.h"
#include "base/thread_crew.h"
#include "bsp/seg_scan.h"
#include "bsp/tally_store.h"

// Level-bar steps given to a node at depths 0 to 3; deeper nodes give none.
constexpr int PROGRESS_TICKS[4] = {28, 12, 6, 3};

// The partition search of one level's build, with what it keeps from node
// to node: the laid-out segs and the candidates' tallies that a child
// inherits from its parent.
//
// When a node's partition leaves most of its segs on one side, the big
// child inherits every candidate's tallies: they are the parent's minus the
// terms of the segs that left (the small side, and segs replaced by their
// split pieces) plus the terms of the segs that came in (pieces and
// minisegs). Tallies are integers, so the order of the sums does not
// matter, and only candidates scored to the end (no early give-up) hand
// their tallies on. This keeps the cost of a deep, lopsided tree to the
// small side of each node instead of the square of its segs. The tallies
// stay where they are, in a table by seg (TallyStore), so a chain of
// lopsided nodes goes on with one set and each member is brought up to
// date in place; big nodes share that work out over a crew of threads.
class PartitionSearch {
 public:
  // threads: how many threads may score the candidates of one big node,
  // as many of them as the budget has free at the time (all, without one).
  PartitionSearch(Progress &progress, int split_factor, int threads = 1,
                  ThreadBudget *budget = nullptr)
      : progress_(progress), factor_(split_factor), threads_(threads), budget_(budget), crew_(threads) {}

  // Nodes with fewer candidates than this are scored on one thread: below
  // it, handing the work out costs more than it saves. Candidates scored
  // to the end cost more each than candidates given up early, so they are
  // shared out sooner.
  static constexpr int PARALLEL_MIN_CANDIDATES = 4096;
  static constexpr int PARALLEL_MIN_FULL_CANDIDATES = 1024;

  // Which tallies a node starts with.
  struct Inherited {
    int set = 0;             // a kept set of tallies (TallyStore), or none
    bool score_full = false;  // score every candidate to the end, to hand on
    int lopsided = 0;         // lopsided nodes in a row just above
  };

  // The cheapest real seg of the tree whose line leaves real segs on both
  // sides, or none. None with a cancel request pending means "stop".
  Seg *Choose(SegBlock *top, int depth, Inherited inherited);

  // Once the chosen partition has divided the node (Choose, then the
  // division with watcher() told of every split): what each side inherits.
  void Hand(const SegBlock *left, const SegBlock *right, Inherited *left_gets,
            Inherited *right_gets);

  // Told of every seg a split changes.
  SplitWatcher *watcher() { return &store_; }

  // How often each way of scoring ran, for benchmarks.
  struct Figures {
    long fresh_nodes = 0, full_nodes = 0, inherited_nodes = 0;
    long inherited_candidates = 0, rescored_candidates = 0, changed_segs = 0;
  };
  const Figures &figures() const { return figures_; }

 private:
  // The cheapest candidate of a run of order_: the earliest among equals.
  struct alignas(64) RunBest {  // one cache line each: runs on other threads write them
    Seg *best = nullptr;
    int64_t cost = 0;
  };

  // Candidate order: the top block's own list, then each sub-block's
  // subtree, each block's own list before its sub-blocks. With a set `to`,
  // every seg joins it as it is listed (JoinSet).
  void ListInOrder(const SegBlock *top, const TallySet *from, TallySet *to);
  // The seg at position i joins `to` unless a member of `from`; its place
  // in the table goes to slots_. With a set `from`, a non-member is a
  // change (came_) and, when real, a candidate to score from scratch
  // (strangers_).
  void JoinSet(Seg *seg, int i, const TallySet *from, TallySet *to);
  // Gives the level bar the steps of a node at this depth, none below
  // depth 3; the step (candidates a bar step) for a scan that gives them
  // as it goes.
  int ProgressStep(const SegBlock *top, int depth);
  // Scores every candidate cheaper than the best before it, giving the
  // others up early: the search of a node with nothing to hand on.
  Seg *ChooseFresh(int step);
  // False for a candidate on the line of one listed before it in this
  // node: it would cost exactly as much.
  bool FirstOnItsLine(const Seg *candidate);
  // Tallies every candidate to the end, from the set `from` when there is
  // one (which then goes on as `to`), into the set `to` kept for the big
  // child; the cheapest candidate.
  Seg *ChooseInFull(int step, TallySet *from, TallySet *to);
  // Readies the changes since `from` was kept, which every member's
  // tallies need (came_, and from->gone): summed up, and laid out in
  // groups when many; the candidates that are not members are scored from
  // scratch into the table.
  void GatherChanges(const SegBlock *top, const TallySet *from);
  // Candidates [first, end) of order_ tallied in full, in the table; the
  // run's cheapest.
  void TallyRun(int first, int end, const TallySet *from, RunBest *run);
  // The candidates of strangers_ scored from scratch into the table.
  void ScoreStrangers(const SegBlock *top);
  // Whether every seg end of the tree lies inside the block boxes that
  // hold it, so that TallyBlockTree may count whole blocks. Every block
  // of a tree has the box its root block has, so this is settled once,
  // on the first node's segs (the root's: one search builds one tree); the
  // pieces and minisegs of later nodes lie between seg ends.
  bool BlocksHoldTheirSegs(const SegBlock *top);
  // The changes, signed, in change_segs_, and their box, changes_.
  void SummariseChanges(const TallySet *from);
  // The changes since the set was kept applied to a member's tallies.
  void BringUpToDate(CandidateTally *c) const;
  void AddChangesOneByOne(const CandidateLine &line, SegTally *t) const;
  // The cheapest of `count` candidates, scored in runs of run_size on up to
  // `parts` threads of the crew, as many as the budget lends (see the
  // definition for how runs are shared out).
  Seg *BestOfRuns(int count, int parts, int run_size,
                  const std::function<void(int first, int end, RunBest *)> &score_run,
                  int64_t *best_cost);

  Progress &progress_;
  const int factor_;
  const int threads_;
  ThreadBudget *const budget_;
  ThreadCrew crew_;
  SegScan scan_;
  SegScan came_scan_, gone_scan_;  // a node's changes, for inherited tallies
  bool changes_grouped_ = false;   // came_scan_ and gone_scan_ are laid out
  // Changes boxed together: the box of their ends and how they move the
  // side counts (came less gone), for a candidate whose line passes well
  // clear of them all.
  struct ChangeBox {
    double x1 = HUGE_VAL, y1 = HUGE_VAL, x2 = -HUGE_VAL, y2 = -HUGE_VAL;
    int real = 0, mini = 0;
    void Take(const ScanSeg &s, int sign);
  };
  struct SignedSeg {
    ScanSeg seg;
    int sign;  // +1 came, -1 gone
  };
  ChangeBox changes_;                  // every change
  std::vector<SignedSeg> change_segs_;
  TallyStore store_;
  std::vector<Seg *> order_;
  int own_count_ = 0;              // segs of the top block's own list
  std::vector<ScanSeg> came_;      // segs that came in since the kept set
  std::vector<int> slots_;         // by position in order_: the place in the table (JoinSet)
  std::vector<int> strangers_;     // positions in order_ of real non-members
  std::vector<CandidateLine> stranger_lines_;  // for scoring few candidates seg by seg
  std::vector<SegTally> stranger_tallies_;     // theirs, a set per run of the segs
  std::vector<RunBest> runs_;
  std::vector<int> fresh_;              // positions in order_ of the candidates scored
  std::vector<uint32_t> line_marks_;    // by same_line: the node that scored the line
  uint32_t node_mark_ = 0;
  int blocks_hold_segs_ = -1;      // BlocksHoldTheirSegs: -1 not yet known
  int kept_set_ = 0;               // the set the chosen node's tallies went to
  int lopsided_above_ = 0;         // the current node's Inherited::lopsided
  Figures figures_;
};

// One search on its own, with nothing inherited: for tests and benchmarks.
Seg *ChoosePartition(Progress &progress, int split_factor, SegBlock *top, int depth);

#endif
