// Filling the block lists and sharing identical ones.
#ifndef TARVIK_BLOCKMAP_BLOCK_LISTS_H
#define TARVIK_BLOCKMAP_BLOCK_LISTS_H

#include "level/map_records.h"

// True when the segment from (x1, y1) to (x2, y2), whole coordinates,
// touches the block at `column`, `row` of the current grid.
bool LineTouchesBlock(int x1, int y1, int x2, int y2, int column, int row);

void AddLineToBlocks(const Linedef &line);
void BlockAdd(int block, int line_number);

// Orders block numbers by their lists: empty first, then by count, hash
// and the lines as the lump stores them.
int CompareBlockLists(int a, int b);

// Sorts the blocks, gives every block its list offset and keeps one copy of
// each run of identical lists; sets the compression figure.
void MergeDuplicateBlocks();

#endif
