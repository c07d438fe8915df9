// The partition rule read plainly, for checking the build's search: every
// real seg of the node is a candidate (dividing by its linedef's line), in
// candidate order, scored against
// every seg of the node one by one to the end (no settling of whole groups,
// no early give-up), and the first of least cost wins.
#ifndef TARVIK_TESTS_REFERENCE_PARTITION_H
#define TARVIK_TESTS_REFERENCE_PARTITION_H

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bsp/bsp_records.h"
#include "bsp/partition_line.h"
#include "bsp/seg_geometry.h"

namespace reference_partition {

// Candidate order: a block's own list, then the subtrees of children[0]
// and children[1].
inline void SegsInCandidateOrder(const SegBlock *block, std::vector<const Seg *> *out) {
  for (const Seg *seg = block->seg_list; seg; seg = seg->next_seg) out->push_back(seg);
  for (const SegBlock *child : block->children)
    if (child) SegsInCandidateOrder(child, out);
}

inline int64_t Near(int factor, double v) {
  double q = 4 / v;
  return static_cast<int64_t>(factor * 100.0 * (q * q - 1));
}

// The candidate's full cost over segs, or -1 when a side has no real seg.
// A candidate divides by its partition line: its linedef's own line.
inline int64_t Cost(const Seg *candidate, const std::vector<const Seg *> &segs, int factor) {
  const Seg line = DividingSeg(candidate);
  const Seg *p = &line;
  constexpr double e = 1.0 / 128;
  int64_t cost = 0;
  int left_real = 0, right_real = 0, left_mini = 0, right_mini = 0;
  for (const Seg *g : segs) {
    double a = 0, b = 0;
    if (g->origin_linedef != p->origin_linedef) {
      a = PerpDistance(p, g->start_x, g->start_y);
      b = PerpDistance(p, g->end_x, g->end_y);
    }
    const bool real = g->linedef != nullptr;
    if (std::fabs(a) <= e && std::fabs(b) <= e) {
      bool against = g->delta_x * p->delta_x + g->delta_y * p->delta_y < 0;
      (against ? (real ? left_real : left_mini) : (real ? right_real : right_mini))++;
    } else if (a > -e && b > -e) {
      (real ? right_real : right_mini)++;
      double v = 4;
      for (double d : {a, b})
        if (d > e && d < v) v = d;
      if (v < 4) cost += Near(factor, v);
    } else if (a < e && b < e) {
      (real ? left_real : left_mini)++;
      double v = 4;
      for (double d : {-a, -b})
        if (d > e && d < v) v = d;
      if (v < 4) cost += Near(factor, v);
    } else {
      cost += int64_t{factor} * (real && g->linedef->keep_whole ? 6400 : 100);
      double nearer = std::fmin(std::fabs(a), std::fabs(b));
      if (nearer < 4) cost += Near(factor, nearer);
    }
  }
  if (left_real == 0 || right_real == 0) return -1;
  cost += 100 * std::abs(left_real - right_real);
  cost += 50 * std::abs(left_mini - right_mini);
  if (p->delta_x != 0 && p->delta_y != 0) cost += 25;
  return cost;
}

// The partition the rule picks for the node whose segs top holds, or none.
inline const Seg *Choice(const SegBlock *top, int factor) {
  std::vector<const Seg *> segs;
  SegsInCandidateOrder(top, &segs);
  const Seg *best = nullptr;
  int64_t best_cost = 2147483647;
  for (const Seg *candidate : segs) {
    if (!candidate->linedef) continue;
    int64_t cost = Cost(candidate, segs, factor);
    if (cost >= 0 && cost < best_cost) {
      best_cost = cost;
      best = candidate;
    }
  }
  return best;
}

}  // namespace reference_partition

#endif
