// Placeholder: replaced by the real implementation.
#include "bsp/seg_division.h"
#include "engine/report.h"

void SeparateSegs(SegBlock *, const Seg *, SegBlock *, SegBlock *, Intersection **) {
  FailInternal("SeparateSegs is not built yet");
}

void DivideSeg(Seg *, const Seg *, SegBlock *, SegBlock *, Intersection **) {
  FailInternal("DivideSeg is not built yet");
}

Seg *BreakSeg(Seg *, double, double) {
  FailInternal("BreakSeg is not built yet");
}

void RecordIntersection(Intersection **, Vertex *, const Seg *) {
  FailInternal("RecordIntersection is not built yet");
}

void MakeMinisegs(const Seg *, SegBlock *, SegBlock *, Intersection **) {
  FailInternal("MakeMinisegs is not built yet");
}

void ReleaseCutPool() {
  FailInternal("ReleaseCutPool is not built yet");
}
