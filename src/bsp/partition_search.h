// Choosing the partition seg of a node: the hot path of the whole build.
#ifndef TARVIK_BSP_PARTITION_SEARCH_H
#define TARVIK_BSP_PARTITION_SEARCH_H

#include <cstdint>

#include "bsp/records.h"

constexpr double NEAR_DISTANCE = 4.0;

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

Seg *ChoosePartition(SegBlock *top, int depth);
int64_t ScorePartition(const SegBlock *top, const Seg *candidate, int64_t best);
int ScoreBlock(const SegBlock *block, const Seg *candidate, int64_t best, PartitionScore *score);

#endif
