// Placeholder: replaced by the real implementation.
#include "bsp/seg_blocks.h"
#include "engine/report.h"

SegBlock *TakeBlock() {
  FailInternal("TakeBlock is not built yet");
}

void FileSegInBlock(SegBlock *, Seg *) {
  FailInternal("FileSegInBlock is not built yet");
}

void CountSegInChain(SegBlock *, Seg *) {
  FailInternal("CountSegInChain is not built yet");
}

void RecycleBlock(SegBlock *) {
  FailInternal("RecycleBlock is not built yet");
}

void ReleaseBlockPool() {
  FailInternal("ReleaseBlockPool is not built yet");
}

int BlockSideOfLine(const SegBlock *, const Seg *) {
  FailInternal("BlockSideOfLine is not built yet");
}

void SegBlockBounds(const SegBlock *, BBox *) {
  FailInternal("SegBlockBounds is not built yet");
}
