// The tree of seg blocks that lets the partition search settle whole
// regions of the map at once.
#ifndef TARVIK_BSP_SEG_BLOCKS_H
#define TARVIK_BSP_SEG_BLOCKS_H

#include <cmath>

#include "bsp/bsp_build.h"
#include "level/records.h"

// The extremes of the ends of a set of segs, and the box they round out to
// (an empty set gives the inverted box 32767, 32767, -32768, -32768).
struct SegExtremes {
  double min_x = HUGE_VAL, min_y = HUGE_VAL;
  double max_x = -HUGE_VAL, max_y = -HUGE_VAL;

  void Grow(const Seg *seg);
  BBox Bounds() const;
};

SegBlock *TakeBlock(BspBuild &bsp);
void FileSegInBlock(BspBuild &bsp, SegBlock *block, Seg *seg);
void CountSegInChain(SegBlock *block, Seg *seg);
// Heads block's own list with seg, whose ends lead there; counting it is
// left to the caller.
void HoldSeg(SegBlock *block, Seg *seg);
// The child of block on the given side of its middle, made as filing makes
// it if there is none yet.
SegBlock *ChildBlock(BspBuild &bsp, SegBlock *block, int which);
void RecycleBlock(BspBuild &bsp, SegBlock *block);
int BlockSideOfLine(const SegBlock *block, const Seg *partition);
void SegBlockBounds(const SegBlock *block, BBox *bbox);

#endif
