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
  BlockListsScope() { CurrentGrid().block_lists.resize(static_cast<size_t>(CurrentGrid().total_blocks)); }
  ~BlockListsScope() {
    BlockGrid &grid = CurrentGrid();
    grid.block_lists = decltype(grid.block_lists)();
    grid.list_offsets = decltype(grid.list_offsets)();
    grid.block_order = decltype(grid.block_order)();
  }
};

}  // namespace

void BuildBlockmap() {
  BlockGrid &grid = CurrentGrid();
  TruncateBlockGrid(Settings().blockmap_limit);

  BlockListsScope scope;
  Tick();
  for (const Linedef *line : CurrentLevel().linedefs)
    if (!line->is_zero_length) AddLineToBlocks(*line);

  MergeDuplicateBlocks();
  WriteBlockmap();
  ShowMessage("Completed blockmap building (compression: %d%%)\n", grid.compression_percent);
}
