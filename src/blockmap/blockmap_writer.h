// The BLOCKMAP lump from the merged block lists.
#ifndef TARVIK_BLOCKMAP_BLOCKMAP_WRITER_H
#define TARVIK_BLOCKMAP_BLOCKMAP_WRITER_H

#include "blockmap/blockmap.h"
#include "level/level.h"

#include <cstdint>
#include <vector>

// The lump's 16-bit words: header, offsets, the shared empty list, then
// every list still to be written, in sorted order.
std::vector<uint16_t> BlockmapWords(BlockGrid &grid);

// Stores BlockmapWords(grid) as the level's BLOCKMAP lump, little-endian.
void WriteBlockmap(BlockGrid &grid, Level &level);

#endif
