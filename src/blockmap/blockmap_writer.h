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

// The BLOCKMAP lump's bytes: BlockmapWords(grid), little-endian.
std::vector<uint8_t> BlockmapLump(BlockGrid &grid);

#endif
