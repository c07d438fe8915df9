#include "blockmap/block_grid.h"

#include <algorithm>
#include <cmath>

#include "blockmap/blockmap.h"
#include "base/report.h"
#include "base/text.h"
#include "level/level.h"

BBox BlockGridArea(const BlockGrid &grid) {
  return BBox{grid.origin_x, grid.origin_y, grid.origin_x + 128 * NextPowerOfTwo(grid.columns),
              grid.origin_y + 128 * NextPowerOfTwo(grid.rows)};
}

BBox FindLineBounds(Level &level) {
  BBox box{32767, 32767, -32768, -32768};
  for (const Linedef *line : level.linedefs) {
    if (line->is_zero_length) continue;
    const Vertex *a = line->start_vertex;
    const Vertex *b = line->end_vertex;
    int lx = static_cast<int>(std::floor(std::min(a->x, b->x)));
    int ly = static_cast<int>(std::floor(std::min(a->y, b->y)));
    int hx = static_cast<int>(std::ceil(std::max(a->x, b->x)));
    int hy = static_cast<int>(std::ceil(std::max(a->y, b->y)));
    box.min_x = std::min(box.min_x, lx);
    box.min_y = std::min(box.min_y, ly);
    box.max_x = std::max(box.max_x, hx);
    box.max_y = std::max(box.max_y, hy);
  }
  return box;
}

static bool HasUsableLinedef(Level &level) {
  for (const Linedef *line : level.linedefs)
    if (!line->is_zero_length) return true;
  return false;
}

void SetupBlockGrid(BlockGrid &grid, Level &level, Report &report) {
  // Without a line of non-zero length the bounds stay at their start values
  // and would give a grid of no meaning (only possible when pruning is off).
  if (!HasUsableLinedef(level)) FailFatal("Level has no usable linedefs (all are zero-length)");

  BBox box = FindLineBounds(level);
  report.Message("Map goes from (%d,%d) to (%d,%d)\n", box.min_x, box.min_y, box.max_x, box.max_y);

  // Clearing the low bits rounds down to a multiple of 8, negatives included.
  grid.origin_x = box.min_x & ~7;
  grid.origin_y = box.min_y & ~7;
  grid.columns = (box.max_x - grid.origin_x) / 128 + 1;
  grid.rows = (box.max_y - grid.origin_y) / 128 + 1;
  grid.total_blocks = grid.columns * grid.rows;
}

void TruncateBlockGrid(BlockGrid &grid, int limit, Report &report) {
  if (grid.total_blocks <= limit) return;

  int old_columns = grid.columns;
  int old_rows = grid.rows;
  while (grid.columns * grid.rows > limit) {
    grid.columns -= grid.columns / 8;
    grid.rows -= grid.rows / 8;
  }
  grid.total_blocks = grid.columns * grid.rows;
  report.Warning("Blockmap too large!  Truncated to %dx%d blocks\n", grid.columns, grid.rows);

  // The smaller grid stays centred on the old one.
  grid.origin_x += (old_columns - grid.columns) * 64;
  grid.origin_y += (old_rows - grid.rows) * 64;
}
