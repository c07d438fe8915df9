// Filling the block lists and sharing identical ones.
#ifndef TARVIK_BLOCKMAP_BLOCK_LISTS_H
#define TARVIK_BLOCKMAP_BLOCK_LISTS_H

#include "level/map_records.h"

void AddLineToBlocks(const Linedef &line);
void BlockAdd(int block, int line_number);

// Orders block numbers by their lists: empty first, then by count, hash
// and the lines as the lump stores them.
int CompareBlockLists(int a, int b);

// Sorts the blocks, gives every block its list offset and keeps one copy of
// each run of identical lists; sets the compression figure.
void MergeDuplicateBlocks();

#endif
