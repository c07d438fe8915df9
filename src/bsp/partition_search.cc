#include "bsp/partition_search.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "bsp/seg_blocks.h"
#include "engine/build_driver.h"
#include "engine/report.h"

namespace {

constexpr double e = LINE_TOLERANCE;

// The first cost that must be beaten. Keeping it at the 32-bit limit bounds
// every running cost, so 64-bit tallies cannot overflow.
constexpr int64_t NO_COST_YET = 2147483647;

// With no progress to show, a step no scan reaches.
constexpr int NO_PROGRESS_STEP = 16777216;

// The node's segs laid out once per search for the many candidates scored
// against them: seg values side by side in one array, grouped in a
// hierarchy of tight bounding boxes so that a candidate line settles every
// group that lies well clear of it from the group's counts.
//
// The result is the one the block walk above gives, for these reasons:
// - A group is settled only when every seg end in it lies at least 5 units
//   (in exact arithmetic) from the candidate's line, so each end's computed
//   distance is beyond NEAR_DISTANCE on the same side: its segs would count
//   on that side with no cost, one by one.
// - A seg whose two numerators are both at least 4 x p_length away from
//   the line has computed distances of at least 4 (division is monotone
//   and 4 x p_length is exact), so it is classified from the signs alone.
// - Costs are sums of non-negative integer terms, so their order does not
//   matter, and a candidate is given up only when its running cost can no
//   longer beat the best of the candidates before it.
struct ScanSeg {
  double start_x, start_y, end_x, end_y;
  double delta_x, delta_y;
  const Linedef *origin_linedef;
  int real;        // has a linedef
  int keep_whole;  // splitting it pays the keep-whole rate
};

struct ScanGroup {
  double x1, y1, x2, y2;  // bounding box of every seg end in the subtree
  int real_count, mini_count;
  int first_seg, end_seg;  // own segs
  int next_group;          // first group after the subtree
};

// Absolute slack, in units of the distance numerator, for rounding when a
// whole group is settled from its box corners.
constexpr double SETTLE_SLACK = 1.0 / 1024;
// Segs per group at the bottom of the hierarchy.
constexpr int GROUP_SIZE = 6;
// A group is settled when its box lies this far from the line: one unit
// beyond NEAR_DISTANCE.
constexpr double SETTLE_DISTANCE = NEAR_DISTANCE + 1;

class SegScan {
 public:
  void Lay(const SegBlock *top) {
    segs_.clear();
    groups_.clear();
    GatherSegs(top);
    if (!segs_.empty()) LayGroup(0, static_cast<int>(segs_.size()));
  }

  // The candidate's full cost, or -1 when it is unusable or cannot cost
  // less than must_beat.
  int64_t Score(const Seg *p, int64_t must_beat, int factor) const;

 private:
  void GatherSegs(const SegBlock *block) {
    for (const Seg *seg = block->seg_list; seg; seg = seg->next_seg) {
      const bool real = seg->linedef != nullptr;
      segs_.push_back(ScanSeg{seg->start_x, seg->start_y, seg->end_x, seg->end_y, seg->delta_x,
                              seg->delta_y, seg->origin_linedef, real ? 1 : 0,
                              real && seg->linedef->keep_whole ? 1 : 0});
    }
    for (const SegBlock *child : block->children)
      if (child) GatherSegs(child);
  }

  // Groups segs [first, end) into a box and, when there are many, halves
  // them at the median of their middles along the box's longer side. The
  // groups are laid out in scan order: each before the two halves.
  void LayGroup(int first, int end) {
    const int index = static_cast<int>(groups_.size());
    groups_.push_back(ScanGroup{});
    ScanGroup g{};
    g.x1 = g.y1 = 1e300;
    g.x2 = g.y2 = -1e300;
    for (int i = first; i < end; i++) {
      const ScanSeg &seg = segs_[i];
      Grow(&g, seg.start_x, seg.start_y);
      Grow(&g, seg.end_x, seg.end_y);
      if (seg.real) g.real_count++; else g.mini_count++;
    }
    g.first_seg = first;
    g.end_seg = end;
    if (end - first > GROUP_SIZE) {
      const int mid = first + (end - first) / 2;
      auto begin = segs_.begin();
      if (g.x2 - g.x1 >= g.y2 - g.y1)
        std::nth_element(begin + first, begin + mid, begin + end,
                         [](const ScanSeg &a, const ScanSeg &b) {
                           return a.start_x + a.end_x < b.start_x + b.end_x;
                         });
      else
        std::nth_element(begin + first, begin + mid, begin + end,
                         [](const ScanSeg &a, const ScanSeg &b) {
                           return a.start_y + a.end_y < b.start_y + b.end_y;
                         });
      g.end_seg = first;  // no segs of its own: they are in the halves
      LayGroup(first, mid);
      LayGroup(mid, end);
    }
    g.next_group = static_cast<int>(groups_.size());
    groups_[index] = g;
  }

  static void Grow(ScanGroup *g, double x, double y) {
    g->x1 = std::min(g->x1, x);
    g->y1 = std::min(g->y1, y);
    g->x2 = std::max(g->x2, x);
    g->y2 = std::max(g->y2, y);
  }

  std::vector<ScanSeg> segs_;
  std::vector<ScanGroup> groups_;
};

int64_t SegScan::Score(const Seg *p, int64_t must_beat, int factor) const {
  const Linedef *const p_origin = p->origin_linedef;
  const double p_dx = p->delta_x;
  const double p_dy = p->delta_y;
  const double p_cross = p->cross_offset;
  const double p_length = p->p_length;
  const double far = NEAR_DISTANCE * p_length;  // exact: a power of two
  const double settle = SETTLE_DISTANCE * p_length + SETTLE_SLACK;
  const int64_t split_cost = int64_t{factor} * 100;
  const int64_t keep_whole_cost = int64_t{factor} * 6400;
  const int64_t slant = (p_dx != 0 && p_dy != 0) ? 25 : 0;
  // The running cost plus the slant must stay below this.
  const int64_t limit = must_beat - slant;

  // Box corners nearest to the right and to the left of the line.
  const bool dy_up = p_dy >= 0;
  const bool dx_up = p_dx >= 0;

  int64_t cost = 0;
  int left_real = 0, right_real = 0, left_mini = 0, right_mini = 0;
  const int group_count = static_cast<int>(groups_.size());
  const ScanSeg *const segs = segs_.data();
  for (int gi = 0; gi < group_count;) {
    const ScanGroup &g = groups_[gi];
    const double low_x = dy_up ? g.x1 : g.x2, high_x = dy_up ? g.x2 : g.x1;
    const double low_y = dx_up ? g.y2 : g.y1, high_y = dx_up ? g.y1 : g.y2;
    const double lowest = low_x * p_dy - low_y * p_dx + p_cross;
    if (lowest >= settle) {
      right_real += g.real_count;
      right_mini += g.mini_count;
      gi = g.next_group;
      continue;
    }
    const double highest = high_x * p_dy - high_y * p_dx + p_cross;
    if (highest <= -settle) {
      left_real += g.real_count;
      left_mini += g.mini_count;
      gi = g.next_group;
      continue;
    }
    for (int si = g.first_seg; si < g.end_seg; si++) {
      const ScanSeg &s = segs[si];
      double na = 0;
      double nb = 0;
      if (s.origin_linedef != p_origin) {
        na = s.start_x * p_dy - s.start_y * p_dx + p_cross;
        nb = s.end_x * p_dy - s.end_y * p_dx + p_cross;
        if (na >= far && nb >= far) {
          if (s.real) right_real++; else right_mini++;
          continue;
        }
        if (na <= -far && nb <= -far) {
          if (s.real) left_real++; else left_mini++;
          continue;
        }
        if ((na >= far && nb <= -far) || (na <= -far && nb >= far)) {
          cost += s.keep_whole ? keep_whole_cost : split_cost;
          if (cost >= limit) return -1;
          continue;
        }
      }
      const double a = na / p_length;
      const double b = nb / p_length;
      if (std::fabs(a) <= e && std::fabs(b) <= e) {
        if (s.delta_x * p_dx + s.delta_y * p_dy < 0) {
          if (s.real) left_real++; else left_mini++;
        } else {
          if (s.real) right_real++; else right_mini++;
        }
      } else if (a > -e && b > -e) {
        if (s.real) right_real++; else right_mini++;
        if ((a > e && a < NEAR_DISTANCE) || (b > e && b < NEAR_DISTANCE)) {
          double v = a > e ? a : b;
          if (b > e && b < v) v = b;
          cost += NearPenalty(factor, v);
        }
      } else if (a < e && b < e) {
        if (s.real) left_real++; else left_mini++;
        if ((a < -e && a > -NEAR_DISTANCE) || (b < -e && b > -NEAR_DISTANCE)) {
          double v = a < -e ? -a : -b;
          if (b < -e && -b < v) v = -b;
          cost += NearPenalty(factor, v);
        }
      } else {
        cost += s.keep_whole ? keep_whole_cost : split_cost;
        const double fa = std::fabs(a);
        const double fb = std::fabs(b);
        if (fa < NEAR_DISTANCE || fb < NEAR_DISTANCE) cost += NearPenalty(factor, std::min(fa, fb));
      }
      if (cost >= limit) return -1;
    }
    gi++;
  }
  if (left_real == 0 || right_real == 0) return -1;
  cost += 100 * std::abs(left_real - right_real);
  cost += 50 * std::abs(left_mini - right_mini);
  cost += slant;
  return cost < must_beat ? cost : -1;
}

SegScan &Scan() {
  static SegScan scan;
  return scan;
}

// Scores every real seg of the block's own list as a candidate against the
// whole tree laid out in Scan(). False when the host asked to cancel.
bool TryCandidates(const SegBlock *block, Seg *&best, int64_t &best_cost, int &visited,
                   int step) {
  for (Seg *candidate = block->seg_list; candidate; candidate = candidate->next_seg) {
    if (CancelRequested()) return false;
    visited++;
    if (visited % step == 0) {
      level_progress++;
      ShowLevelProgress();
    }
    Tick();
    if (!candidate->linedef) continue;  // minisegs are never partitions
    int64_t cost = Scan().Score(candidate, best_cost, Settings().split_factor);
    if (cost >= 0 && cost < best_cost) {
      best_cost = cost;
      best = candidate;
    }
  }
  return true;
}

// Scores the segs of one block's own list; the inner loop of the whole
// search. The candidate's values and the tallies are held in locals, and
// the distances are PerpDistance written out over them.
int ScoreOwnSegs(const Seg *list, const Seg *p, int64_t best, int factor, PartitionScore *score) {
  const Linedef *const p_origin = p->origin_linedef;
  const double p_dx = p->delta_x;
  const double p_dy = p->delta_y;
  const double p_cross = p->cross_offset;
  const double p_length = p->p_length;
  const int64_t split_cost = int64_t{factor} * 100;
  const int64_t keep_whole_cost = int64_t{factor} * 6400;

  PartitionScore s = *score;
  int abandoned = 0;
  for (const Seg *g = list; g; g = g->next_seg) {
    if (s.cost > best) {
      abandoned = 1;
      break;
    }
    // Segs on the candidate's own line measure exactly 0.
    double a = 0;
    double b = 0;
    if (g->origin_linedef != p_origin) {
      a = (g->start_x * p_dy - g->start_y * p_dx + p_cross) / p_length;
      b = (g->end_x * p_dy - g->end_y * p_dx + p_cross) / p_length;
    }
    const bool real = g->linedef != nullptr;

    if (std::fabs(a) <= e && std::fabs(b) <= e) {
      if (g->delta_x * p_dx + g->delta_y * p_dy < 0) {
        if (real) s.left_real++; else s.left_mini++;
      } else {
        if (real) s.right_real++; else s.right_mini++;
      }
    } else if (a > -e && b > -e) {
      if (real) s.right_real++; else s.right_mini++;
      if ((a > e && a < NEAR_DISTANCE) || (b > e && b < NEAR_DISTANCE)) {
        double v = a > e ? a : b;
        if (b > e && b < v) v = b;
        s.near_count++;
        s.cost += NearPenalty(factor, v);
      }
    } else if (a < e && b < e) {
      if (real) s.left_real++; else s.left_mini++;
      if ((a < -e && a > -NEAR_DISTANCE) || (b < -e && b > -NEAR_DISTANCE)) {
        double v = a < -e ? -a : -b;
        if (b < -e && -b < v) v = -b;
        s.near_count++;
        s.cost += NearPenalty(factor, v);
      }
    } else {
      s.split_count++;
      s.cost += (real && g->linedef->keep_whole) ? keep_whole_cost : split_cost;
      double fa = std::fabs(a);
      double fb = std::fabs(b);
      if (fa < NEAR_DISTANCE || fb < NEAR_DISTANCE) {
        s.iffy_count++;
        s.cost += NearPenalty(factor, std::min(fa, fb));
      }
    }
  }
  *score = s;
  return abandoned;
}

int ScoreTree(const SegBlock *block, const Seg *candidate, int64_t best, int factor,
              PartitionScore *score) {
  int side = BlockSideOfLine(block, candidate);
  if (side < 0) {
    score->left_real += block->real_count;
    score->left_mini += block->mini_count;
    return 0;
  }
  if (side > 0) {
    score->right_real += block->real_count;
    score->right_mini += block->mini_count;
    return 0;
  }
  if (ScoreOwnSegs(block->seg_list, candidate, best, factor, score)) return 1;
  for (const SegBlock *child : block->children)
    if (child && ScoreTree(child, candidate, best, factor, score)) return 1;
  return 0;
}

// ChooseInBlock once the tree from top has been laid out for scoring.
void ChooseInLaidBlock(const SegBlock *block, const SegBlock *top, Seg *&best,
                       int64_t &best_cost, int &visited, int step) {
  if (!TryCandidates(block, best, best_cost, visited, step)) return;
  for (const SegBlock *child : block->children)
    if (child) ChooseInLaidBlock(child, top, best, best_cost, visited, step);
}

}  // namespace

int64_t NearPenalty(int split_factor, double v) {
  double q = 4 / v;
  return static_cast<int64_t>(split_factor * 100.0 * (q * q - 1));
}

Seg *ChoosePartition(SegBlock *top, int depth) {
  Seg *best = nullptr;
  int64_t best_cost = NO_COST_YET;
  int visited = 0;
  int step = NO_PROGRESS_STEP;

  if (depth >= 0 && depth <= 3) {
    int n = PROGRESS_TICKS[depth];
    int total = top->real_count + top->mini_count;
    step = (total - 1) / n + 1;
    // A scan too short to make n steps gives the missing ones up front.
    if (total / step < n) {
      level_progress += n - total / step;
      ShowLevelProgress();
    }
  }

  Scan().Lay(top);
  if (!TryCandidates(top, best, best_cost, visited, step)) return nullptr;
  for (const SegBlock *child : top->children)
    if (child) ChooseInLaidBlock(child, top, best, best_cost, visited, step);
  return best;
}

void ChooseInBlock(const SegBlock *block, const SegBlock *top, Seg *&best, int64_t &best_cost,
                   int &visited, int step) {
  Scan().Lay(top);
  ChooseInLaidBlock(block, top, best, best_cost, visited, step);
}

int64_t ScorePartition(const SegBlock *top, const Seg *candidate, int64_t best) {
  PartitionScore score{};
  if (ScoreBlock(top, candidate, best, &score)) return -1;
  if (score.left_real == 0 || score.right_real == 0) return -1;
  score.cost += 100 * std::abs(score.left_real - score.right_real);
  score.cost += 50 * std::abs(score.left_mini - score.right_mini);
  if (candidate->delta_x != 0 && candidate->delta_y != 0) score.cost += 25;
  return score.cost;
}

int ScoreBlock(const SegBlock *block, const Seg *candidate, int64_t best, PartitionScore *score) {
  return ScoreTree(block, candidate, best, Settings().split_factor, score);
}
