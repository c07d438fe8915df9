#include "bsp/partition_search.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include "bsp/seg_blocks.h"
#include "base/report.h"

namespace {

// The first cost that must be beaten. Keeping it at the 32-bit limit bounds
// every running cost of a candidate that can be given up.
constexpr int64_t NO_COST_YET = 2147483647;

// With no progress to show, a step no scan reaches.
constexpr int NO_PROGRESS_STEP = 16777216;

// Absolute slack, in units of the distance numerator, for rounding when a
// whole group is settled from its box corners.
constexpr double SETTLE_SLACK = 1.0 / 1024;
// Segs per group at the bottom of the hierarchy.
constexpr int GROUP_SIZE = 16;
// The hierarchy halves its segs at every level, so it is never deeper than
// this: one entry per level, plus one.
constexpr int MAX_GROUP_DEPTH = 64;
// A group is settled when its box lies this far from the line: one unit
// beyond NEAR_DISTANCE.
constexpr double SETTLE_DISTANCE = NEAR_DISTANCE + 1;

// A node hands its tallies on when the segs that change for its big child
// are at most this fraction of the child's segs...
constexpr int HAND_ON_RATIO = 8;
// ... and the child has at least this many segs: below that, scoring from
// scratch costs little anyway.
constexpr int HAND_ON_MIN_SEGS = 64;
// Scoring to the end costs more than giving up early, so a node scores in
// full, to start handing on, only below this many lopsided nodes in a row:
// ordinary maps peel a small room off now and then, degenerate ones at
// every node.
constexpr int LOPSIDED_BEFORE_FULL = 3;
// ... and only with at least this many segs, where a square cost hurts.
constexpr int FULL_MIN_SEGS = 512;

// Up to this many candidates new to a node with inherited tallies are
// scored seg by seg; more pay for laying the segs out in groups.
constexpr int RESCORE_SEG_BY_SEG = 32;
// Up to this many changed segs are taken seg by seg; more are grouped.
constexpr size_t CHANGES_SEG_BY_SEG = 24;

constexpr int64_t NO_LIMIT = std::numeric_limits<int64_t>::max();

void Grow(double *box, double x, double y) {
  box[0] = std::min(box[0], x);
  box[1] = std::min(box[1], y);
  box[2] = std::max(box[2], x);
  box[3] = std::max(box[3], y);
}

int SegCount(const SegBlock *block) { return block->real_count + block->mini_count; }

}  // namespace

int64_t NearPenalty(int split_factor, double v) {
  double q = 4 / v;
  return static_cast<int64_t>(split_factor * 100.0 * (q * q - 1));
}

int64_t FinalCost(const SegTally &t, const Seg *candidate) {
  if (t.left_real == 0 || t.right_real == 0) return -1;
  int64_t cost = t.cost;
  cost += 100 * std::abs(t.left_real - t.right_real);
  cost += 50 * std::abs(t.left_mini - t.right_mini);
  if (candidate->delta_x != 0 && candidate->delta_y != 0) cost += 25;
  return cost;
}

// ---------------------------------------------------------------- SegScan

void SegScan::Lay(const SegBlock *top) {
  segs_.clear();
  groups_.clear();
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

bool SegScan::Tally(const Seg *p, int64_t limit, int factor, SegTally *t) const {
  if (p->delta_y >= 0)
    return p->delta_x >= 0 ? TallyFacing<true, true>(p, limit, factor, t)
                           : TallyFacing<true, false>(p, limit, factor, t);
  return p->delta_x >= 0 ? TallyFacing<false, true>(p, limit, factor, t)
                         : TallyFacing<false, false>(p, limit, factor, t);
}

// Tally for a line whose dy (DyUp) and dx (DxUp) are >= 0: they fix which
// box corners lie nearest to either side of the line.
template <bool DyUp, bool DxUp>
bool SegScan::TallyFacing(const Seg *p, int64_t limit, int factor, SegTally *t) const {
  const CandidateLine line(p, factor);
  const double settle = SETTLE_DISTANCE * p->p_length + SETTLE_SLACK;
  const int64_t slant = (p->delta_x != 0 && p->delta_y != 0) ? 25 : 0;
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

// ---------------------------------------------------------------- search

void PartitionSearch::ListInOrder(const SegBlock *top) {
  order_.clear();
  // Blocks waiting for their turn, the next one last; the block tree is
  // shallow (its boxes halve), so this stays small.
  std::vector<const SegBlock *> waiting{top};
  while (!waiting.empty()) {
    const SegBlock *block = waiting.back();
    waiting.pop_back();
    for (Seg *seg = block->seg_list; seg; seg = seg->next_seg) order_.push_back(seg);
    if (block == top) own_count_ = static_cast<int>(order_.size());
    for (int i = 1; i >= 0; i--)
      if (block->children[i]) waiting.push_back(block->children[i]);
  }
}

// Full tallies of every candidate from a kept set: a member's tallies less
// the terms of the segs that left the set, plus those of the segs that
// came in; a candidate that is not a member is scored from scratch.
void PartitionSearch::InheritTallies(const SegBlock *top, int set_id) {
  const int factor = factor_;
  TallySet *set = store_.Find(set_id);
  if (!set) FailInternal("Partition tallies #%d went missing", set_id);

  std::vector<ScanSeg> came;
  std::vector<int> strangers;  // positions in order_ of real non-members
  for (int i = 0; i < static_cast<int>(order_.size()); i++) {
    const Seg *seg = order_[i];
    if (seg->tally_set == set_id) continue;
    came.push_back(ScanOf(seg));
    if (seg->linedef) strangers.push_back(i);
  }
  figures_.changed_segs += static_cast<long>(came.size() + set->gone.size());

  // The changes, like any segs, are grouped so that a candidate settles
  // those well clear of its line from their counts.
  const bool grouped = came.size() + set->gone.size() > CHANGES_SEG_BY_SEG;
  if (grouped) {
    came_scan_.Lay(came);
    gone_scan_.Lay(set->gone);
  }
  full_.assign(order_.size(), SegTally{});
  for (int i = 0; i < static_cast<int>(order_.size()); i++) {
    const Seg *seg = order_[i];
    if (!seg->linedef || seg->tally_set != set_id) continue;
    SegTally t = set->tallies[seg->tally_slot];
    if (grouped) {
      SegTally in, out;
      came_scan_.Tally(seg, NO_LIMIT, factor, &in);
      gone_scan_.Tally(seg, NO_LIMIT, factor, &out);
      AddTally(&t, in);
      SubtractTally(&t, out);
    } else {
      const CandidateLine line(seg, factor);
      for (const ScanSeg &s : set->gone) AddSegTerms<-1>(line, s, &t);
      for (const ScanSeg &s : came) AddSegTerms<+1>(line, s, &t);
    }
    full_[i] = t;
    figures_.inherited_candidates++;
  }
  store_.Close(set_id);

  if (strangers.empty()) return;
  figures_.rescored_candidates += static_cast<long>(strangers.size());
  if (static_cast<int>(strangers.size()) > RESCORE_SEG_BY_SEG) {
    scan_.Lay(top);
    for (int i : strangers) scan_.Tally(order_[i], NO_LIMIT, factor, &full_[i]);
    return;
  }
  // Few candidates: laying the segs out would cost more than it saves.
  std::vector<ScanSeg> &all = all_segs_;
  all.clear();
  for (const Seg *seg : order_) all.push_back(ScanOf(seg));
  for (int i : strangers) {
    const CandidateLine line(order_[i], factor);
    SegTally t{};
    for (const ScanSeg &s : all) AddSegTerms<+1>(line, s, &t);
    full_[i] = t;
  }
}

void PartitionSearch::ScoreInFull() {
  const int factor = factor_;
  full_.assign(order_.size(), SegTally{});
  for (int i = 0; i < static_cast<int>(order_.size()); i++)
    if (order_[i]->linedef) scan_.Tally(order_[i], NO_LIMIT, factor, &full_[i]);
}

Seg *PartitionSearch::Choose(SegBlock *top, int depth, Inherited inherited) {
  Seg *best = nullptr;
  int64_t best_cost = NO_COST_YET;
  int step = NO_PROGRESS_STEP;
  kept_set_ = 0;
  lopsided_above_ = inherited.lopsided;

  if (depth >= 0 && depth <= 3) {
    int n = PROGRESS_TICKS[depth];
    int total = SegCount(top);
    step = (total - 1) / n + 1;
    // A scan too short to make n steps gives the missing ones up front.
    if (total / step < n) {
      progress_.LevelSteps(n - total / step);
    }
  }

  ListInOrder(top);
  have_full_ = false;
  if (inherited.set != 0 && store_.Find(inherited.set)) {
    InheritTallies(top, inherited.set);
    have_full_ = true;
    figures_.inherited_nodes++;
  } else {
    scan_.Lay(top);
    if (inherited.score_full) {
      ScoreInFull();
      have_full_ = true;
      figures_.full_nodes++;
    } else {
      figures_.fresh_nodes++;
    }
  }

  const int factor = factor_;
  const int count = static_cast<int>(order_.size());
  if (!have_full_ && threads_ > 1 && count >= PARALLEL_MIN_CANDIDATES) {
    best = ScoreOnThreads(&best_cost);
    if (step != NO_PROGRESS_STEP) progress_.LevelSteps(count / step);
    progress_.Tick();
    // After a cancel, the tree build stops at its next step.
    return progress_.Cancelled() ? nullptr : best;
  }
  for (int i = 0; i < count; i++) {
    // A cancel in the top block's own list gives none; later, what was
    // found before it.
    if (progress_.Cancelled()) return i < own_count_ ? nullptr : best;
    if ((i + 1) % step == 0) {
      progress_.LevelSteps(1);
    }
    progress_.Tick();
    Seg *candidate = order_[i];
    if (!candidate->linedef) continue;  // minisegs are never partitions
    int64_t cost = have_full_ ? FinalCost(full_[i], candidate)
                              : scan_.Score(candidate, best_cost, factor);
    if (cost >= 0 && cost < best_cost) {
      best_cost = cost;
      best = candidate;
    }
  }

  if (best && have_full_) {
    // Keep the tallies: the division tells the set of every member split.
    TallySet *set = store_.Open();
    kept_set_ = set->id;
    set->tallies.reserve(order_.size());
    for (int i = 0; i < static_cast<int>(order_.size()); i++) {
      Seg *seg = order_[i];
      seg->tally_set = set->id;
      seg->tally_slot = static_cast<int>(set->tallies.size());
      if (seg->linedef) set->tallies.push_back(full_[i]);
    }
  }
  return best;
}

// Each thread takes a run of the candidates in order and finds its cheapest
// (the earliest among equals), giving up on a candidate that cannot beat
// the run's best so far. A candidate that the search in turn would choose
// costs less than every candidate before it, so its run scores it to the
// end; the runs' winners, compared in order with a later one replacing an
// earlier only when strictly cheaper, give exactly the choice of the search
// in turn. Scoring reads the laid-out segs only, so the threads share them.
Seg *PartitionSearch::ScoreOnThreads(int64_t *best_cost) {
  struct Run {
    Seg *best = nullptr;
    int64_t cost = NO_COST_YET;
  };
  const int count = static_cast<int>(order_.size());
  const int runs = threads_;
  std::vector<Run> found(static_cast<size_t>(runs));
  auto score_run = [&](int r) {
    const int first = static_cast<int>(int64_t{count} * r / runs);
    const int end = static_cast<int>(int64_t{count} * (r + 1) / runs);
    Run &run = found[static_cast<size_t>(r)];
    for (int i = first; i < end; i++) {
      Seg *candidate = order_[static_cast<size_t>(i)];
      if (!candidate->linedef) continue;
      if ((i & 255) == 0 && progress_.Cancelled()) return;
      int64_t cost = scan_.Score(candidate, run.cost, factor_);
      if (cost >= 0 && cost < run.cost) {
        run.cost = cost;
        run.best = candidate;
      }
    }
  };
  {
    std::vector<std::jthread> helpers;
    for (int r = 1; r < runs; r++) helpers.emplace_back(score_run, r);
    score_run(0);
  }
  Seg *best = nullptr;
  for (const Run &run : found) {
    if (run.best && run.cost < *best_cost) {
      *best_cost = run.cost;
      best = run.best;
    }
  }
  return best;
}

void PartitionSearch::Hand(const SegBlock *left, const SegBlock *right, Inherited *left_gets,
                           Inherited *right_gets) {
  *left_gets = Inherited{};
  *right_gets = Inherited{};
  const bool left_big = SegCount(left) >= SegCount(right);
  const SegBlock *big = left_big ? left : right;
  const SegBlock *small = left_big ? right : left;
  Inherited *big_gets = left_big ? left_gets : right_gets;

  const int big_count = SegCount(big);
  TallySet *set = store_.Find(kept_set_);
  const int gone = set ? static_cast<int>(set->gone.size()) : 0;
  const bool lopsided = big_count >= HAND_ON_MIN_SEGS &&
                        (SegCount(small) + gone) * HAND_ON_RATIO <= big_count;
  if (!lopsided) {
    store_.Close(kept_set_);
    kept_set_ = 0;
    return;
  }
  big_gets->lopsided = lopsided_above_ + 1;
  if (!set) {
    // The next node may hand on in its turn.
    big_gets->score_full =
        big_gets->lopsided >= LOPSIDED_BEFORE_FULL && big_count >= FULL_MIN_SEGS;
    return;
  }
  // The small side's members leave the set.
  std::vector<const SegBlock *> waiting{small};
  while (!waiting.empty()) {
    const SegBlock *block = waiting.back();
    waiting.pop_back();
    for (Seg *seg = block->seg_list; seg; seg = seg->next_seg)
      if (seg->tally_set == kept_set_) store_.SegLeaving(seg);
    for (const SegBlock *child : block->children)
      if (child) waiting.push_back(child);
  }
  big_gets->set = kept_set_;
  kept_set_ = 0;
}

Seg *ChoosePartition(Progress &progress, int split_factor, SegBlock *top, int depth) {
  PartitionSearch search(progress, split_factor);
  return search.Choose(top, depth, PartitionSearch::Inherited{});
}
