// Placeholder: replaced by the real implementation.
#include "bsp/make_segs.h"
#include "engine/report.h"

SegBlock *MakeSegs() {
  FailInternal("MakeSegs is not built yet");
}
