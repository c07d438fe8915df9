// Scoring partition candidates against a node's segs.
//
// A candidate's cost is a sum of per-seg terms (split and near penalties,
// one side count each) plus balance and slant from the side counts. The
// terms of one seg are AddSegTerms; every way of scoring below sums exactly
// those terms, so they all give the same costs.
#ifndef TARVIK_BSP_SEG_SCAN_H
#define TARVIK_BSP_SEG_SCAN_H

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "bsp/partition_line.h"
#include "bsp/bsp_records.h"
#include "bsp/seg_place.h"

// Absolute slack, in units of the distance numerator, for rounding when a
// whole group is settled from its box corners.
constexpr double SETTLE_SLACK = 1.0 / 1024;

// A box of seg ends is settled when it lies this far from the line: one
// unit beyond NEAR_DISTANCE.
constexpr double SETTLE_DISTANCE = NEAR_DISTANCE + 1;

// A limit no cost reaches: score to the end.
constexpr int64_t NO_LIMIT = std::numeric_limits<int64_t>::max();

// The sums a candidate's cost is made of. Every term is one seg's, so the
// tallies of seg sets add and subtract exactly.
struct SegTally {
  int64_t cost;  // split and near penalties
  int left_real, right_real, left_mini, right_mini;
};

inline void AddTally(SegTally *to, const SegTally &t) {
  to->cost += t.cost;
  to->left_real += t.left_real;
  to->right_real += t.right_real;
  to->left_mini += t.left_mini;
  to->right_mini += t.right_mini;
}

inline void SubtractTally(SegTally *from, const SegTally &t) {
  from->cost -= t.cost;
  from->left_real -= t.left_real;
  from->right_real -= t.right_real;
  from->left_mini -= t.left_mini;
  from->right_mini -= t.right_mini;
}

// The values of a seg that its terms read, side by side.
struct ScanSeg {
  double start_x, start_y, end_x, end_y;
  double delta_x, delta_y;
  const Linedef *origin_linedef;
  int real;        // has a linedef
  int keep_whole;  // splitting it pays the keep-whole rate
};

inline ScanSeg ScanOf(const Seg *seg) {
  const bool real = seg->linedef != nullptr;
  return ScanSeg{seg->start_x,  seg->start_y,         seg->end_x,
                 seg->end_y,    seg->delta_x,         seg->delta_y,
                 seg->origin_linedef, real ? 1 : 0, real && seg->linedef->keep_whole ? 1 : 0};
}

// The penalty for passing a seg end at distance v (LINE_TOLERANCE < v < 4)
// from the candidate line.
int64_t NearPenalty(int split_factor, double v);

// A candidate's line and rates, worked out once for all the segs it meets.
struct CandidateLine {
  // The candidate seg's partition line (partition_line.h), not its own ends.
  // Read from the seg's cached line, as every real seg of a build has one.
  CandidateLine(const Seg *p, int factor)
      : CandidateLine(p->origin_linedef, p->dividing ? *p->dividing : LineOfPartition(p), factor) {}
  CandidateLine(const Linedef *origin, const DividingLine &line, int factor)
      : CandidateLine(origin, line.delta_x, line.delta_y, line.cross_offset, line.p_length, factor) {}
  CandidateLine(const Linedef *origin, double dx, double dy, double cross, double length, int factor)
      : origin(origin), dx(dx), dy(dy), cross(cross), length(length), far(NEAR_DISTANCE * length),
        factor(factor), split_cost(int64_t{factor} * 100), keep_whole_cost(int64_t{factor} * 6400) {}

  // Costs a little more: not along an axis.
  bool slanted() const { return dx != 0 && dy != 0; }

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
    switch (FarPlace(na, nb, p.far)) {
      case SegPlace::Right:
        right();
        return false;
      case SegPlace::Left:
        left();
        return false;
      case SegPlace::Across:
        t->cost += Sign * (s.keep_whole ? p.keep_whole_cost : p.split_cost);
        return true;
      default:
        break;
    }
  }
  const double a = na / p.length;
  const double b = nb / p.length;
  switch (PlaceOf(a, b)) {
    case SegPlace::On:
      if (s.delta_x * p.dx + s.delta_y * p.dy < 0)
        left();
      else
        right();
      break;
    case SegPlace::Right:
      right();
      if ((a > e && a < NEAR_DISTANCE) || (b > e && b < NEAR_DISTANCE)) {
        double v = a > e ? a : b;
        if (b > e && b < v) v = b;
        t->cost += Sign * NearPenalty(p.factor, v);
      }
      break;
    case SegPlace::Left:
      left();
      if ((a < -e && a > -NEAR_DISTANCE) || (b < -e && b > -NEAR_DISTANCE)) {
        double v = a < -e ? -a : -b;
        if (b < -e && -b < v) v = -b;
        t->cost += Sign * NearPenalty(p.factor, v);
      }
      break;
    default: {
      t->cost += Sign * (s.keep_whole ? p.keep_whole_cost : p.split_cost);
      const double fa = std::fabs(a);
      const double fb = std::fabs(b);
      if (fa < NEAR_DISTANCE || fb < NEAR_DISTANCE)
        t->cost += Sign * NearPenalty(p.factor, std::min(fa, fb));
    }
  }
  return true;
}

// Which side of the candidate's line a box of seg ends lies on, well clear
// of it: +1 right, -1 left, 0 neither (the line passes near or through
// it). Clear means every point of the box at least 5 units from the line
// in exact arithmetic, so each end's computed distance is beyond
// NEAR_DISTANCE on that side: its segs count on that side with no cost,
// as AddSegTerms counts them one by one. The line is the candidate's: its
// deltas, cross offset and length.
inline int SettledSide(double dx, double dy, double cross, double length, double x1, double y1,
                       double x2, double y2) {
  const double settle = SETTLE_DISTANCE * length + SETTLE_SLACK;
  // The corners nearest to either side of the line.
  const double low_x = dy >= 0 ? x1 : x2, high_x = dy >= 0 ? x2 : x1;
  const double low_y = dx >= 0 ? y2 : y1, high_y = dx >= 0 ? y1 : y2;
  if (low_x * dy - low_y * dx + cross >= settle) return 1;
  if (high_x * dy - high_y * dx + cross <= -settle) return -1;
  return 0;
}

inline int SettledSide(const CandidateLine &line, double x1, double y1, double x2, double y2) {
  return SettledSide(line.dx, line.dy, line.cross, line.length, x1, y1, x2, y2);
}

// Adds the terms of every seg of a block tree for the candidate. A block
// whose box (widened by BLOCK_BOX_MARGIN) lies well clear of the line is
// counted whole from its counts, so every seg end of a block's tree must
// lie inside the block's box, give or take rounding: true when every seg
// end of the level lies inside the top block's box (seg filing keeps each
// seg inside its block, and split points lie between the ends they split).
void TallyBlockTree(const CandidateLine &line, const SegBlock *top, SegTally *t);

// How far outside its block's box a seg end may lie through rounding.
constexpr double BLOCK_BOX_MARGIN = 1;

// The candidate's cost from its full tallies, balance and slant added; -1
// when a side has no real seg.
inline int64_t FinalCost(const SegTally &t, bool slanted) {
  if (t.left_real == 0 || t.right_real == 0) return -1;
  int64_t cost = t.cost;
  cost += 100 * std::abs(t.left_real - t.right_real);
  cost += 50 * std::abs(t.left_mini - t.right_mini);
  if (slanted) cost += 25;
  return cost;
}

inline int64_t FinalCost(const SegTally &t, const Seg *candidate) {
  return FinalCost(t, candidate->delta_x != 0 && candidate->delta_y != 0);
}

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
  bool Tally(const CandidateLine &line, int64_t limit, SegTally *t) const;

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
  bool TallyFacing(const CandidateLine &line, int64_t limit, SegTally *t) const;
  void GatherSegs(const SegBlock *block);
  void LayAll();
  void LayGroup(int first, int end, const double *middles);

  std::vector<ScanSeg> segs_;
  std::vector<ScanGroup> groups_;
};

#endif
