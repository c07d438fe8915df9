#include "bsp/partition_search.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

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

// Scores every real seg of the block's own list as a candidate against the
// whole tree from top. False when the host asked to cancel.
bool TryCandidates(const SegBlock *block, const SegBlock *top, Seg *&best, int64_t &best_cost,
                   int &visited, int step) {
  for (Seg *candidate = block->seg_list; candidate; candidate = candidate->next_seg) {
    if (CancelRequested()) return false;
    visited++;
    if (visited % step == 0) {
      level_progress++;
      ShowLevelProgress();
    }
    Tick();
    if (!candidate->linedef) continue;  // minisegs are never partitions
    int64_t cost = ScorePartition(top, candidate, best_cost);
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

  if (!TryCandidates(top, top, best, best_cost, visited, step)) return nullptr;
  for (const SegBlock *child : top->children)
    if (child) ChooseInBlock(child, top, best, best_cost, visited, step);
  return best;
}

void ChooseInBlock(const SegBlock *block, const SegBlock *top, Seg *&best, int64_t &best_cost,
                   int &visited, int step) {
  if (!TryCandidates(block, top, best, best_cost, visited, step)) return;
  for (const SegBlock *child : block->children)
    if (child) ChooseInBlock(child, top, best, best_cost, visited, step);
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
