// Choosing the partition seg of a node: the hot path of the whole build.
#ifndef TARVIK_BSP_PARTITION_SEARCH_H
#define TARVIK_BSP_PARTITION_SEARCH_H

#include <cstdint>

#include "bsp/records.h"

constexpr double NEAR_DISTANCE = 4.0;

// Level-bar steps given to a node at depths 0 to 3; deeper nodes give none.
constexpr int PROGRESS_TICKS[4] = {28, 12, 6, 3};

// Tallies of one candidate's scoring. Costs are held in 64 bits; the search
// abandons a candidate long before they could overflow.
struct PartitionScore {
  int64_t cost;
  int split_count;
  int iffy_count;
  int near_count;
  int left_real, right_real;
  int left_mini, right_mini;
};

// The cheapest real seg of the tree whose line leaves real segs on both
// sides, or none. None with a cancel request pending means "stop".
Seg *ChoosePartition(SegBlock *top, int depth);

// The candidate scan over one sub-block subtree, sharing the running best
// and the visit count with ChoosePartition. Candidates are always scored
// against the whole tree from top.
void ChooseInBlock(const SegBlock *block, const SegBlock *top, Seg *&best, int64_t &best_cost,
                   int &visited, int step);

// The candidate's cost, or -1 when a side has no real seg or the running
// cost went above best.
int64_t ScorePartition(const SegBlock *top, const Seg *candidate, int64_t best);

// Adds one block subtree to score; 1 when the candidate was abandoned.
int ScoreBlock(const SegBlock *block, const Seg *candidate, int64_t best, PartitionScore *score);

// The penalty for passing a seg end at distance v (LINE_TOLERANCE < v < 4)
// from the candidate line.
int64_t NearPenalty(int split_factor, double v);

#endif
