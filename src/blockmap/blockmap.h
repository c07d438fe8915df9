// The block grid of a level and the BLOCKMAP lump.
#ifndef TARVIK_BLOCKMAP_BLOCKMAP_H
#define TARVIK_BLOCKMAP_BLOCKMAP_H

#include <cstdint>
#include <memory>
#include <vector>

#include "base/progress.h"
#include "base/report.h"
#include "blockmap/block_list.h"
#include "level/level.h"
#include "level/bbox.h"

// Marks a block whose list offset has not been given yet. An offset is kept
// apart from its 16-bit form so that one that wraps to 0 in an overflowing
// lump still counts as given.
constexpr int32_t kOffsetNotSet = -1;
// Marks a block_order entry whose list is not written on its own.
constexpr int32_t kListNotWritten = -1;

struct BlockGrid {
  int origin_x = 0;
  int origin_y = 0;
  int columns = 0;
  int rows = 0;
  int total_blocks = 0;  // block number = row * columns + column
  int compression_percent = 0;

  // These exist only while BuildBlockmap runs.
  std::vector<std::unique_ptr<BlockList>> block_lists;  // none for an empty block
  std::vector<int32_t> list_offsets;  // in words from the lump's start
  std::vector<int32_t> block_order;   // block numbers in sorted order
};


BBox FindLineBounds(Level &level);
void SetupBlockGrid(BlockGrid &grid, Level &level, Report &report);
// The origin and size of the grid, its sides grown to powers of two blocks:
// the area the node builder files its segs in.
BBox BlockGridArea(const BlockGrid &grid);
// Builds the level's BLOCKMAP lump and returns its bytes; a grid of more
// than block_limit blocks is truncated first.
std::vector<uint8_t> BuildBlockmap(BlockGrid &grid, const Level &level, int block_limit, Report &report,
                                   Progress &progress);

#endif
