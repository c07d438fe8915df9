// Choosing the partition seg of a node: the hot path of the whole build.
// How one candidate is scored is in seg_scan.h.
#ifndef TARVIK_BSP_PARTITION_SEARCH_H
#define TARVIK_BSP_PARTITION_SEARCH_H

#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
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

  // A node the tree will come back to, readied to have its partition
  // chosen on another thread meanwhile (LookaheadScorer), from a copy of
  // its segs. Its segs join a set of their own, so that the splits made in
  // between (of twins of segs lying on a line already chosen) are seen and
  // brought in, like the changes of inherited tallies.
  //
  // A choice made ahead must survive such changes, so the scan there gives
  // a candidate up only once it costs a margin (AheadSettings) more than
  // the cheapest before it, and keeps what it knows: the full tallies of every
  // candidate scored to the end, and of the others the limit they reached.
  // In the node's turn the first are brought up to date exactly; each of
  // the others is still at least its limit, plus the change in its
  // penalties that the changed segs make, less what they can move the
  // balance by (100 a real seg, 50 a miniseg); only one whose bound does
  // not clear the cheapest is scored again. With nothing changed, the
  // choice made ahead is the node's.
  struct AheadJob {
    int set = 0;  // the set its segs joined
    int factor = 0;
    int64_t margin = 0;
    std::vector<ScanSeg> segs;  // their values when readied
    // Each candidate in turn: its entry in the table (its line; the scan
    // leaves its tallies or its limit there), the number of the line it
    // lies on (DividingLine::same_line) and the seg.
    std::vector<CandidateTally *> lines;
    std::vector<int> same_lines;
    std::vector<Seg *> candidates;  // read on the building thread only
    int chosen = -1;  // the position of the choice, once made; -1 none
  };
  // Readies the job for a node that would be scored from scratch; false
  // when it inherits tallies (bringing them up to date is cheap already).
  bool ReadyAhead(const SegBlock *top, const Inherited &inherited, int64_t margin, AheadJob *job);
  // Scores a readied job's candidates as above, on any thread: it reads
  // nothing but the job and writes nothing but its entries. False after a
  // cancel request.
  static bool ChooseAhead(AheadJob *job, Progress &progress);
  // In the node's turn, with its job (none when it was never scored): the
  // node's partition, from what the job found and the changes since, and
  // true; false when there is no job (the node is then chosen with
  // Choose). The job's set is let go either way.
  bool TakeAhead(const AheadJob *job, int set, SegBlock *top, int depth, const Inherited &inherited,
                 Seg **partition);

  // How often each way of scoring ran, for benchmarks.
  struct Figures {
    long fresh_nodes = 0, full_nodes = 0, inherited_nodes = 0;
    long inherited_candidates = 0, rescored_candidates = 0, changed_segs = 0;
    // Scored ahead; of them, changed before their turn; candidates given
    // up ahead that were scored again in the turn.
    long ahead_nodes = 0, ahead_changed_nodes = 0, ahead_rescored = 0;
  };
  const Figures &figures() const { return figures_; }

 private:
  // The first cost that must be beaten. Keeping it at the 32-bit limit
  // bounds every running cost of a candidate that can be given up.
  static constexpr int64_t NO_COST_YET = 2147483647;
  // slots_ for a miniseg, never a candidate. A real seg has its place in
  // the table of tallies; a stranger's is given negated: scored from
  // scratch already, it needs no bringing up to date.
  static constexpr int NOT_A_CANDIDATE = 0;
  // With no progress to show, a step no scan reaches.
  static constexpr int NO_PROGRESS_STEP = 16777216;
  static int SegCount(const SegBlock *block) { return block->real_count + block->mini_count; }

  // The cheapest candidate of a run of order_: the earliest among equals.
  struct alignas(64) RunBest {  // one cache line each: runs on other threads write them
    Seg *best = nullptr;
    int64_t cost = 0;
  };

  // Candidate order: the top block's own list, then each sub-block's
  // subtree, each block's own list before its sub-blocks. With a set `to`,
  // every seg joins it as it is listed (JoinSet). With `gather`, each
  // seg's values are copied there too, in the same order SegScan::Lay
  // takes them: one walk over the node's records, not two.
  void ListInOrder(const SegBlock *top, const TallySet *from, TallySet *to,
                   std::vector<ScanSeg> *gather = nullptr);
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
  // The cheapest candidate of a node whose job was scored ahead, with its
  // segs changed since (see AheadJob).
  Seg *ChooseAfterChanges(SegBlock *top, TallySet *members);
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
  std::vector<std::pair<int, int64_t>> bounded_;  // ChooseAfterChanges: position, bound
  std::vector<uint32_t> line_marks_;    // by same_line: the node that scored the line
  uint32_t node_mark_ = 0;
  int blocks_hold_segs_ = -1;      // BlocksHoldTheirSegs: -1 not yet known
  int kept_set_ = 0;               // the set the chosen node's tallies went to
  int lopsided_above_ = 0;         // the current node's Inherited::lopsided
  Figures figures_;
};

// In the header: the scans in turn and those ahead both inline it.
inline void PartitionSearch::BringUpToDate(CandidateTally *c) const {
  if (change_segs_.empty()) return;
  // Most lines pass well clear of the few changes of a lopsided node.
  const ChangeBox &s = changes_;
  SegTally *t = &c->tally;
  if (const int side = SettledSide(c->dx, c->dy, c->cross, c->length, s.x1, s.y1, s.x2, s.y2)) {
    (side > 0 ? t->right_real : t->left_real) += s.real;
    (side > 0 ? t->right_mini : t->left_mini) += s.mini;
    return;
  }
  AddChangesOneByOne(c->Line(factor_), t);
}

// One search on its own, with nothing inherited: for tests and benchmarks.
Seg *ChoosePartition(Progress &progress, int split_factor, SegBlock *top, int depth);

#endif
