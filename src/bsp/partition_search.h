// Choosing the partition seg of a node: the hot path of the whole build.
//
// A candidate's cost is a sum of per-seg terms (split and near penalties,
// one side count each) plus balance and slant from the side counts. The
// terms of one seg are AddSegTerms; every way of scoring below sums exactly
// those terms, so they all give the same costs.
#ifndef TARVIK_BSP_PARTITION_SEARCH_H
#define TARVIK_BSP_PARTITION_SEARCH_H

#include <cmath>
#include <cstdint>
#include <vector>

#include "level/records.h"
#include "base/progress.h"
#include "bsp/tally_store.h"

constexpr double NEAR_DISTANCE = 4.0;

// Level-bar steps given to a node at depths 0 to 3; deeper nodes give none.
constexpr int PROGRESS_TICKS[4] = {28, 12, 6, 3};

// The penalty for passing a seg end at distance v (LINE_TOLERANCE < v < 4)
// from the candidate line.
int64_t NearPenalty(int split_factor, double v);

// A candidate's line and rates, worked out once for all the segs it meets.
struct CandidateLine {
  CandidateLine(const Seg *p, int factor)
      : origin(p->origin_linedef), dx(p->delta_x), dy(p->delta_y), cross(p->cross_offset),
        length(p->p_length), far(NEAR_DISTANCE * p->p_length), factor(factor),
        split_cost(int64_t{factor} * 100), keep_whole_cost(int64_t{factor} * 6400) {}

  const Linedef *origin;
  double dx, dy, cross, length;
  double far;  // NEAR_DISTANCE x length, exact: a power of two
  int factor;
  int64_t split_cost, keep_whole_cost;
};

// Adds (Sign +1) or takes away (Sign -1) the terms of seg s for the
// candidate; false when they held no cost (so a running cost need not be
// looked at). Segs of the candidate's own linedef measure exactly 0. A seg
// whose two distance numerators are both at least 4 x length from the line
// has distances of at least 4 (division is monotone and 4 x length exact),
// so it is classified from the signs alone, without dividing.
template <int Sign>
inline bool AddSegTerms(const CandidateLine &p, const ScanSeg &s, SegTally *t) {
  constexpr double e = LINE_TOLERANCE;
  // Branches rather than a reference to the count: the tallies stay in
  // registers in the scan's inner loop.
  auto right = [&] {
    if (s.real) t->right_real += Sign; else t->right_mini += Sign;
  };
  auto left = [&] {
    if (s.real) t->left_real += Sign; else t->left_mini += Sign;
  };
  double na = 0;
  double nb = 0;
  if (s.origin_linedef != p.origin) {
    na = s.start_x * p.dy - s.start_y * p.dx + p.cross;
    nb = s.end_x * p.dy - s.end_y * p.dx + p.cross;
    if (na >= p.far && nb >= p.far) {
      right();
      return false;
    }
    if (na <= -p.far && nb <= -p.far) {
      left();
      return false;
    }
    if ((na >= p.far && nb <= -p.far) || (na <= -p.far && nb >= p.far)) {
      t->cost += Sign * (s.keep_whole ? p.keep_whole_cost : p.split_cost);
      return true;
    }
  }
  const double a = na / p.length;
  const double b = nb / p.length;
  if (std::fabs(a) <= e && std::fabs(b) <= e) {
    if (s.delta_x * p.dx + s.delta_y * p.dy < 0)
      left();
    else
      right();
  } else if (a > -e && b > -e) {
    right();
    if ((a > e && a < NEAR_DISTANCE) || (b > e && b < NEAR_DISTANCE)) {
      double v = a > e ? a : b;
      if (b > e && b < v) v = b;
      t->cost += Sign * NearPenalty(p.factor, v);
    }
  } else if (a < e && b < e) {
    left();
    if ((a < -e && a > -NEAR_DISTANCE) || (b < -e && b > -NEAR_DISTANCE)) {
      double v = a < -e ? -a : -b;
      if (b < -e && -b < v) v = -b;
      t->cost += Sign * NearPenalty(p.factor, v);
    }
  } else {
    t->cost += Sign * (s.keep_whole ? p.keep_whole_cost : p.split_cost);
    const double fa = std::fabs(a);
    const double fb = std::fabs(b);
    if (fa < NEAR_DISTANCE || fb < NEAR_DISTANCE)
      t->cost += Sign * NearPenalty(p.factor, std::min(fa, fb));
  }
  return true;
}

// The candidate's cost from its full tallies, balance and slant added; -1
// when a side has no real seg.
int64_t FinalCost(const SegTally &t, const Seg *candidate);

// The segs of one node laid out for the many candidates scored against
// them: seg values side by side in one array, grouped in a hierarchy of
// tight bounding boxes so that a candidate line settles every group that
// lies well clear of it from the group's counts.
//
// Settling gives the tallies seg-by-seg scoring gives: a group is settled
// only when every seg end in it lies at least 5 units (in exact arithmetic)
// from the candidate's line, so each end's computed distance is beyond
// NEAR_DISTANCE on the same side and its segs would count on that side with
// no cost, one by one.
class SegScan {
 public:
  void Lay(const SegBlock *top);
  // Lays out the given segs instead of a block tree's.
  void Lay(std::vector<ScanSeg> segs);

  // Tallies the candidate against every laid seg into *t. Gives up and
  // returns false as soon as it cannot cost less than limit: its running
  // cost plus slant plus the balance its side counts already force (the
  // difference of the counts less the segs still to come, which can at
  // most even them out) reaches limit. Costs are sums of non-negative
  // terms, so a running cost never falls. A candidate with real segs on
  // both sides is given up exactly when its full cost reaches limit.
  bool Tally(const Seg *p, int64_t limit, int factor, SegTally *t) const;

  // The candidate's full cost, or -1 when it is unusable or cannot cost
  // less than must_beat.
  int64_t Score(const Seg *p, int64_t must_beat, int factor) const;

  // The laid segs, in no particular order.
  const std::vector<ScanSeg> &segs() const { return segs_; }

 private:
  struct ScanGroup {
    double x1, y1, x2, y2;  // bounding box of every seg end in the subtree
    int real_count, mini_count;
    int first_seg, end_seg;  // own segs
    int next_group;          // first group after the subtree
  };

  template <bool DyUp, bool DxUp>
  bool TallyFacing(const Seg *p, int64_t limit, int factor, SegTally *t) const;
  void GatherSegs(const SegBlock *block);
  void LayAll();
  void LayGroup(int first, int end, const double *middles);

  std::vector<ScanSeg> segs_;
  std::vector<ScanGroup> groups_;
};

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
// small side of each node instead of the square of its segs.
class PartitionSearch {
 public:
  // threads: how many threads may score the candidates of one big node.
  PartitionSearch(Progress &progress, int split_factor, int threads = 1)
      : progress_(progress), factor_(split_factor), threads_(threads) {}

  // Nodes with fewer candidates than this are scored on one thread: below
  // it, starting threads costs more than it saves.
  static constexpr int PARALLEL_MIN_CANDIDATES = 4096;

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
  // Candidate order: the top block's own list, then each sub-block's
  // subtree, each block's own list before its sub-blocks.
  void ListInOrder(const SegBlock *top);
  void InheritTallies(const SegBlock *top, int set_id);
  void ScoreInFull();
  // The cheapest candidate of order_ (the earliest among equals) and its
  // cost, scored on threads_ threads.
  Seg *ScoreOnThreads(int64_t *best_cost);

  Progress &progress_;
  const int factor_;
  const int threads_;
  SegScan scan_;
  SegScan came_scan_, gone_scan_;  // a node's changes, for inherited tallies
  TallyStore store_;
  std::vector<Seg *> order_;
  int own_count_ = 0;              // segs of the top block's own list
  std::vector<SegTally> full_;     // by position in order_, when scored in full
  std::vector<ScanSeg> all_segs_;  // order_'s values, for scoring seg by seg
  bool have_full_ = false;
  int kept_set_ = 0;               // the set the chosen node's tallies went to
  int lopsided_above_ = 0;         // the current node's Inherited::lopsided
  Figures figures_;
};

// One search on its own, with nothing inherited: for tests and benchmarks.
Seg *ChoosePartition(Progress &progress, int split_factor, SegBlock *top, int depth);

#endif
