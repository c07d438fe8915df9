#include "bsp/split_partition.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bsp/seg_scan.h"

void CollectLeafSegs(const SegBlock *top, std::vector<const Seg *> *segs) {
  segs->clear();
  // Depth first, a block's own list before its children, children[0] first;
  // leaves are shallow, so the walk keeps to the stack.
  struct Walk {
    static void Block(const SegBlock *block, std::vector<const Seg *> *segs) {
      for (const Seg *seg = block->seg_list; seg; seg = seg->next_seg) segs->push_back(seg);
      for (const SegBlock *child : block->children)
        if (child) Block(child, segs);
    }
  };
  Walk::Block(top, segs);
}

namespace {

int Sides(const SegTally &t) { return t.left_real + t.right_real + t.left_mini + t.right_mini; }

// The candidate's cost when it splits real segs and each side gets a real
// seg or a piece of one; -1 otherwise.
int64_t CostWithPieces(const Seg *candidate, const std::vector<const Seg *> &segs, int split_factor) {
  const CandidateLine line(candidate, split_factor);
  SegTally t{};
  int split_real = 0;
  for (const Seg *seg : segs) {
    const int before = Sides(t);
    AddSegTerms<+1>(line, ScanOf(seg), &t);
    // A seg that counts on neither side is split.
    if (Sides(t) == before && seg->linedef) split_real++;
  }
  if (split_real == 0 || t.left_real + split_real == 0 || t.right_real + split_real == 0) return -1;
  int64_t cost = t.cost;
  cost += 100 * std::abs(t.left_real - t.right_real);
  cost += 50 * std::abs(t.left_mini - t.right_mini);
  if (line.slanted()) cost += 25;
  return cost;
}

// Whether the candidate's line crosses some real seg, by the division's
// comparisons: only such a line can divide a leaf the search gave up on.
// Most leaves are convex, and this look is cheaper than a full scoring.
bool CutsIntoARealSeg(const Seg *candidate, const std::vector<const Seg *> &segs) {
  const CandidateLine line(candidate, 1);
  // A hair wide of the division's tolerance: no crossing seg is missed
  // through rounding (the scoring below decides).
  const double e = LINE_TOLERANCE * line.length * 0.999;
  for (const Seg *seg : segs) {
    if (!seg->linedef || seg->origin_linedef == line.origin) continue;
    const double a = seg->start_x * line.dy - seg->start_y * line.dx + line.cross;
    const double b = seg->end_x * line.dy - seg->end_y * line.dx + line.cross;
    if ((a <= -e && b >= e) || (a >= e && b <= -e)) return true;
  }
  return false;
}

}  // namespace

Seg *ChooseSplittingPartition(const std::vector<const Seg *> &segs, int split_factor) {
  const Seg *best = nullptr;
  int64_t best_cost = 0;
  for (const Seg *candidate : segs) {
    if (!candidate->linedef || !CutsIntoARealSeg(candidate, segs)) continue;
    const int64_t cost = CostWithPieces(candidate, segs, split_factor);
    if (cost >= 0 && (!best || cost < best_cost)) {
      best = candidate;
      best_cost = cost;
    }
  }
  return const_cast<Seg *>(best);
}
