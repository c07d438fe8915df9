#include "bsp/seg_scan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// Segs per group at the bottom of the hierarchy.
constexpr int GROUP_SIZE = 16;
// The hierarchy halves its segs at every level, so it is never deeper than
// this: one entry per level, plus one.
constexpr int MAX_GROUP_DEPTH = 64;

void Grow(double *box, double x, double y) {
  box[0] = std::min(box[0], x);
  box[1] = std::min(box[1], y);
  box[2] = std::max(box[2], x);
  box[3] = std::max(box[3], y);
}

}  // namespace

int64_t NearPenalty(int split_factor, double v) {
  double q = 4 / v;
  return static_cast<int64_t>(split_factor * 100.0 * (q * q - 1));
}


void SegScan::Lay(const SegBlock *top) {
  segs_.clear();
  groups_.clear();
  // Room for every seg at once: growing by doubling copied the root's segs
  // over and over into fresh pages, more than the gathering itself.
  segs_.reserve(static_cast<size_t>(top->real_count + top->mini_count));
  GatherSegs(top);
  LayAll();
}

void SegScan::Lay(std::vector<ScanSeg> segs) {
  segs_ = std::move(segs);
  LayAll();
}

void SegScan::GatherSegs(const SegBlock *block) {
  for (const Seg *seg = block->seg_list; seg; seg = seg->next_seg) segs_.push_back(ScanOf(seg));
  for (const SegBlock *child : block->children)
    if (child) GatherSegs(child);
}

// Lays out all the segs: the box of their middles (in doubled coordinates,
// start + end) guides the first halving.
void SegScan::LayAll() {
  groups_.clear();
  if (segs_.empty()) return;
  double middles[4] = {1e300, 1e300, -1e300, -1e300};
  for (const ScanSeg &seg : segs_) Grow(middles, seg.start_x + seg.end_x, seg.start_y + seg.end_y);
  LayGroup(0, static_cast<int>(segs_.size()), middles);
}

// Groups segs [first, end) into a box and, when there are many, halves
// them at the median of their middles along the longer side of `middles`,
// a box around those middles (an estimate below the first level: the
// parent's box cut at its median). Each group comes before its two halves,
// the first half right after it; a group's box is its halves' boxes
// together.
// The shape of the hierarchy only decides how fast a line settles groups,
// never a tally.
void SegScan::LayGroup(int first, int end, const double *middles) {
  const int index = static_cast<int>(groups_.size());
  groups_.push_back(ScanGroup{});
  ScanGroup g{};
  g.first_seg = first;
  g.end_seg = end;
  double box[4] = {1e300, 1e300, -1e300, -1e300};
  if (end - first > GROUP_SIZE) {
    const int mid = first + (end - first) / 2;
    auto begin = segs_.begin();
    const bool along_x = middles[2] - middles[0] >= middles[3] - middles[1];
    if (along_x)
      std::nth_element(begin + first, begin + mid, begin + end,
                       [](const ScanSeg &a, const ScanSeg &b) {
                         return a.start_x + a.end_x < b.start_x + b.end_x;
                       });
    else
      std::nth_element(begin + first, begin + mid, begin + end,
                       [](const ScanSeg &a, const ScanSeg &b) {
                         return a.start_y + a.end_y < b.start_y + b.end_y;
                       });
    const ScanSeg &median = segs_[mid];
    double low[4] = {middles[0], middles[1], middles[2], middles[3]};
    double high[4] = {middles[0], middles[1], middles[2], middles[3]};
    if (along_x)
      low[2] = high[0] = median.start_x + median.end_x;
    else
      low[3] = high[1] = median.start_y + median.end_y;
    g.end_seg = first;  // no segs of its own: they are in the halves
    LayGroup(first, mid, low);
    const int second = static_cast<int>(groups_.size());
    LayGroup(mid, end, high);
    for (const ScanGroup *half : {&groups_[index + 1], &groups_[second]}) {
      Grow(box, half->x1, half->y1);
      Grow(box, half->x2, half->y2);
      g.real_count += half->real_count;
      g.mini_count += half->mini_count;
    }
  } else {
    for (int i = first; i < end; i++) {
      const ScanSeg &seg = segs_[i];
      Grow(box, seg.start_x, seg.start_y);
      Grow(box, seg.end_x, seg.end_y);
      if (seg.real) g.real_count++; else g.mini_count++;
    }
  }
  g.x1 = box[0];
  g.y1 = box[1];
  g.x2 = box[2];
  g.y2 = box[3];
  g.next_group = static_cast<int>(groups_.size());
  groups_[index] = g;
}

void TallyBlockTree(const CandidateLine &line, const SegBlock *top, SegTally *t) {
  // A block's tree is never deeper than its box halves, so this stays small.
  std::vector<const SegBlock *> waiting{top};
  while (!waiting.empty()) {
    const SegBlock *block = waiting.back();
    waiting.pop_back();
    const int side = SettledSide(line, block->x1 - BLOCK_BOX_MARGIN, block->y1 - BLOCK_BOX_MARGIN,
                                 block->x2 + BLOCK_BOX_MARGIN, block->y2 + BLOCK_BOX_MARGIN);
    if (side != 0) {
      (side > 0 ? t->right_real : t->left_real) += block->real_count;
      (side > 0 ? t->right_mini : t->left_mini) += block->mini_count;
      continue;
    }
    for (const Seg *seg = block->seg_list; seg; seg = seg->next_seg)
      AddSegTerms<+1>(line, ScanOf(seg), t);
    for (const SegBlock *child : block->children)
      if (child) waiting.push_back(child);
  }
}

bool SegScan::Tally(const Seg *p, int64_t limit, int factor, SegTally *t) const {
  return Tally(CandidateLine(p, factor), limit, t);
}

bool SegScan::Tally(const CandidateLine &line, int64_t limit, SegTally *t) const {
  if (line.dy >= 0)
    return line.dx >= 0 ? TallyFacing<true, true>(line, limit, t)
                        : TallyFacing<true, false>(line, limit, t);
  return line.dx >= 0 ? TallyFacing<false, true>(line, limit, t)
                      : TallyFacing<false, false>(line, limit, t);
}

// Tally for a line whose dy (DyUp) and dx (DxUp) are >= 0: they fix which
// box corners lie nearest to either side of the line.
template <bool DyUp, bool DxUp>
bool SegScan::TallyFacing(const CandidateLine &line, int64_t limit, SegTally *t) const {
  const double settle = SETTLE_DISTANCE * line.length + SETTLE_SLACK;
  const int64_t slant = line.slanted() ? 25 : 0;
  // The running cost plus the slant must stay below limit.
  const int64_t running_limit = limit == NO_LIMIT ? NO_LIMIT : limit - slant;

  SegTally local{};  // not *t: kept in registers, out of reach of the seg values
  if (groups_.empty()) {
    *t = local;
    return true;
  }
  // Segs not yet counted: in groups not reached yet.
  int rest_real = groups_[0].real_count, rest_mini = groups_[0].mini_count;
  // The balance is already forced up to the side counts' difference less
  // the segs still to come, which can at most even it out (a split seg
  // counts on neither side).
  auto cannot_beat = [&] {
    const int real_gap = std::abs(local.left_real - local.right_real) - rest_real;
    const int mini_gap = std::abs(local.left_mini - local.right_mini) - rest_mini;
    return local.cost + 100 * int64_t{std::max(real_gap, 0)} +
               50 * int64_t{std::max(mini_gap, 0)} >=
           running_limit;
  };
  const ScanSeg *const segs = segs_.data();

  // Which side of the line a group lies on, well clear of it: +1 right,
  // -1 left, 0 neither (the line passes near or through it).
  auto side_of = [&](const ScanGroup &g) {
    const double low_x = DyUp ? g.x1 : g.x2, high_x = DyUp ? g.x2 : g.x1;
    const double low_y = DxUp ? g.y2 : g.y1, high_y = DxUp ? g.y1 : g.y2;
    if (low_x * line.dy - low_y * line.dx + line.cross >= settle) return 1;
    if (high_x * line.dy - high_y * line.dx + line.cross <= -settle) return -1;
    return 0;
  };
  // Counts a settled group; false when it lies across the line.
  auto count = [&](const ScanGroup &g) {
    const int side = side_of(g);
    if (side == 0) return false;
    if (side > 0) {
      local.right_real += g.real_count;
      local.right_mini += g.mini_count;
    } else {
      local.left_real += g.real_count;
      local.left_mini += g.mini_count;
    }
    rest_real -= g.real_count;
    rest_mini -= g.mini_count;
    return true;
  };

  // Both halves of a group across the line are tried as soon as it is
  // reached, so that the big groups clear of the line are counted early,
  // and a lopsided candidate is given up after a few levels.
  if (count(groups_[0])) {
    *t = local;
    return true;
  }
  int across[MAX_GROUP_DEPTH];
  int across_count = 0;
  across[across_count++] = 0;
  while (across_count > 0) {
    const int gi = across[--across_count];
    const ScanGroup &g = groups_[gi];
    if (g.first_seg < g.end_seg) {
      for (int si = g.first_seg; si < g.end_seg; si++)
        if (AddSegTerms<+1>(line, segs[si], &local) && local.cost >= running_limit) return false;
      rest_real -= g.real_count;
      rest_mini -= g.mini_count;
      if (cannot_beat()) return false;
      continue;
    }
    const int first = gi + 1, second = groups_[first].next_group;
    const bool counted_second = count(groups_[second]);
    const bool counted_first = count(groups_[first]);
    if (!counted_second) across[across_count++] = second;
    if (!counted_first) across[across_count++] = first;
    if ((counted_first || counted_second) && cannot_beat()) return false;
  }
  *t = local;
  return true;
}

int64_t SegScan::Score(const Seg *p, int64_t must_beat, int factor) const {
  SegTally t;
  if (!Tally(p, must_beat, factor, &t)) return -1;
  const int64_t cost = FinalCost(t, p);
  return cost < must_beat ? cost : -1;
}
