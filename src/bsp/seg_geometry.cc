// Placeholder: replaced by the real implementation.
#include "bsp/seg_geometry.h"
#include "engine/report.h"

double AngleOf(double, double) {
  FailInternal("AngleOf is not built yet");
}

void RecalcSeg(Seg *) {
  FailInternal("RecalcSeg is not built yet");
}
