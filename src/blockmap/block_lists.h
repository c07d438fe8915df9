// Filling the block lists and sharing identical ones.
#ifndef TARVIK_BLOCKMAP_BLOCK_LISTS_H
#define TARVIK_BLOCKMAP_BLOCK_LISTS_H

#include "blockmap/blockmap.h"
#include "level/level.h"
#include "level/map_records.h"

void AddLineToBlocks(BlockGrid &grid, const Linedef &line);
void BlockAdd(BlockGrid &grid, int block, int line_number);

// Orders block numbers by their lists: empty first, then by count, hash
// and the lines as the lump stores them.
int CompareBlockLists(BlockGrid &grid, int a, int b);

// Sorts the blocks, gives every block its list offset and keeps one copy of
// each run of identical lists; sets the compression figure.
void MergeDuplicateBlocks(BlockGrid &grid, Report &report, Progress &progress);

#endif
