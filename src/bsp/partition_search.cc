// Placeholder: replaced by the real implementation.
#include "bsp/partition_search.h"
#include "engine/report.h"

Seg *ChoosePartition(SegBlock *, int) {
  FailInternal("ChoosePartition is not built yet");
}

int64_t ScorePartition(const SegBlock *, const Seg *, int64_t) {
  FailInternal("ScorePartition is not built yet");
}

int ScoreBlock(const SegBlock *, const Seg *, int64_t, PartitionScore *) {
  FailInternal("ScoreBlock is not built yet");
}
