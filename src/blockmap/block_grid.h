// Sizing the block grid.
#ifndef TARVIK_BLOCKMAP_BLOCK_GRID_H
#define TARVIK_BLOCKMAP_BLOCK_GRID_H

#include "blockmap/blockmap.h"
#include "level/level.h"

// Shrinks a grid of more than `limit` blocks around its centre, with a
// warning. Lines outside the smaller grid are then left out of the lump.
void TruncateBlockGrid(BlockGrid &grid, int limit, Report &report);

#endif
