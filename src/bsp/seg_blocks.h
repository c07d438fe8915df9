// The tree of seg blocks that lets the partition search settle whole
// regions of the map at once.
#ifndef TARVIK_BSP_SEG_BLOCKS_H
#define TARVIK_BSP_SEG_BLOCKS_H

#include "bsp/bsp_build.h"
#include "level/records.h"

SegBlock *TakeBlock(BspBuild &bsp);
void FileSegInBlock(BspBuild &bsp, SegBlock *block, Seg *seg);
void CountSegInChain(SegBlock *block, Seg *seg);
void RecycleBlock(BspBuild &bsp, SegBlock *block);
int BlockSideOfLine(const SegBlock *block, const Seg *partition);
void SegBlockBounds(const SegBlock *block, BBox *bbox);

#endif
