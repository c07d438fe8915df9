// The tree of seg blocks that lets the partition search settle whole
// regions of the map at once.
#ifndef TARVIK_BSP_SEG_BLOCKS_H
#define TARVIK_BSP_SEG_BLOCKS_H

#include <algorithm>
#include <cmath>

#include "bsp/bsp_build.h"
#include "bsp/bsp_records.h"

// The extremes of the ends of a set of segs, and the box they round out to
// (an empty set gives the inverted box 32767, 32767, -32768, -32768).
struct SegExtremes {
  double min_x = HUGE_VAL, min_y = HUGE_VAL;
  double max_x = -HUGE_VAL, max_y = -HUGE_VAL;

  // From the cached end points, kept equal to the vertices by RecalcSeg.
  void Grow(const Seg *seg) {
    min_x = std::min(min_x, std::min(seg->start_x, seg->end_x));
    min_y = std::min(min_y, std::min(seg->start_y, seg->end_y));
    max_x = std::max(max_x, std::max(seg->start_x, seg->end_x));
    max_y = std::max(max_y, std::max(seg->start_y, seg->end_y));
  }
  BBox Bounds() const;
};

SegBlock *TakeBlock(BspBuild &bsp);
void FileSegInBlock(BspBuild &bsp, SegBlock *block, Seg *seg);
void CountSegInChain(SegBlock *block, Seg *seg);
// Heads block's own list with seg, whose ends lead there; counting it is
// left to the caller.
inline void HoldSeg(SegBlock *block, Seg *seg) {
  seg->next_seg = block->seg_list;
  block->seg_list = seg;
  seg->owner_block = block;
  seg->moved_since_filed = false;
}
// The child of block on the given side of its middle, made as filing makes
// it if there is none yet.
SegBlock *ChildBlock(BspBuild &bsp, SegBlock *block, int which);
void RecycleBlock(BspBuild &bsp, SegBlock *block);
int BlockSideOfLine(const SegBlock *block, const Seg *partition);

#endif
