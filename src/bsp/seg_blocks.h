// The tree of seg blocks that lets the partition search settle whole
// regions of the map at once.
#ifndef TARVIK_BSP_SEG_BLOCKS_H
#define TARVIK_BSP_SEG_BLOCKS_H

#include "level/records.h"

SegBlock *TakeBlock();
void FileSegInBlock(SegBlock *block, Seg *seg);
void CountSegInChain(SegBlock *block, Seg *seg);
void RecycleBlock(SegBlock *block);
// Frees every block taken since the last release, pooled or not: call it
// only when the level's block trees are gone.
void ReleaseBlockPool();
int BlockSideOfLine(const SegBlock *block, const Seg *partition);
void SegBlockBounds(const SegBlock *block, BBox *bbox);

#endif
