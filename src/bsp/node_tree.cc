// Placeholder: replaced by the real implementation.
#include "bsp/node_tree.h"
#include "engine/report.h"

int BuildNodeTree(SegBlock *, Node **, Subsector **, int) {
  FailInternal("BuildNodeTree is not built yet");
}

Subsector *CreateSubsec(SegBlock *) {
  FailInternal("CreateSubsec is not built yet");
}

void CollectBlockSegs(Subsector *, SegBlock *) {
  FailInternal("CollectBlockSegs is not built yet");
}

void ClockwiseOrder(Subsector *) {
  FailInternal("ClockwiseOrder is not built yet");
}
