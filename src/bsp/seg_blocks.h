// The tree of seg blocks that lets the partition search settle whole
// regions of the map at once.
#ifndef TARVIK_BSP_SEG_BLOCKS_H
#define TARVIK_BSP_SEG_BLOCKS_H

#include "bsp/records.h"

SegBlock *TakeBlock();
void FileSegInBlock(SegBlock *block, Seg *seg);
void CountSegInChain(SegBlock *block, Seg *seg);
void RecycleBlock(SegBlock *block);
void ReleaseBlockPool();
int BlockSideOfLine(const SegBlock *block, const Seg *partition);
void SegBlockBounds(const SegBlock *block, BBox *bbox);

#endif
