/*
 * Runs the build in a fixed order: the grid is cut to the limit first because the lists are sized
 * from its block count, then lines are filed, lists are merged, and the lump is laid out from the
 * offsets and order merging leaves. The working lists are released on return, while the grid's
 * dimensions stay.
 */
#include "blockmap/blockmap.h"

#include "blockmap/block_grid.h"
#include "blockmap/block_lists.h"
#include "blockmap/blockmap_writer.h"
#include "base/report.h"
#include "level/level.h"

namespace {

// The lists, offsets and order live only while the lump is built, also
// when a fatal error cuts the build short.
struct BlockListsScope {
  explicit BlockListsScope(BlockGrid &grid) : grid(grid) {
    grid.block_lists.resize(static_cast<size_t>(grid.total_blocks));
  }
  ~BlockListsScope() {
    // Assigning a fresh vector gives the memory back, which clear() would keep.
    grid.block_lists = decltype(grid.block_lists)();
    grid.list_offsets = decltype(grid.list_offsets)();
    grid.block_order = decltype(grid.block_order)();
  }
  BlockGrid &grid;
};

}  // namespace

std::vector<uint8_t> BuildBlockmap(BlockGrid &grid, const Level &level, int block_limit, Report &report,
                                   Progress &progress) {
  TruncateBlockGrid(grid, block_limit, report);

  BlockListsScope scope(grid);
  progress.Tick();
  for (const Linedef *line : level.linedefs)
    if (!line->is_zero_length) AddLineToBlocks(grid, *line);

  MergeDuplicateBlocks(grid, report, progress);
  std::vector<uint8_t> lump = BlockmapLump(grid);
  report.Message("Completed blockmap building (compression: %d%%)\n", grid.compression_percent);
  return lump;
}
