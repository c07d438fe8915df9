#include "blockmap/block_lists.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "blockmap/blockmap.h"
#include "base/merge_sort.h"
#include "base/report.h"

namespace {

// The clipping moves are evaluated from whole numbers in double precision,
// product first, then the division, then the addition, and truncated
// toward zero, so that every platform lists the same lines.
int MoveAlong(int from, int to_delta, int bound_delta, int divisor) {
  double moved = static_cast<double>(from) +
                 static_cast<double>(to_delta) * static_cast<double>(bound_delta) /
                     static_cast<double>(divisor);
  return static_cast<int>(moved);
}

// True when the segment from (x1, y1) to (x2, y2), whole coordinates,
// touches the block at `column`, `row` of the current grid.
bool LineTouchesBlock(BlockGrid &grid, int x1, int y1, int x2, int y2, int column, int row) {
  const int xmin = grid.origin_x + 128 * column;
  const int xmax = xmin + 127;
  const int ymin = grid.origin_y + 128 * row;
  const int ymax = ymin + 127;

  // Clip P towards Q until it lies in the box, then do the same from the
  // other end; the line touches once both clipped ends are inside.
  int px = x1, py = y1, qx = x2, qy = y2;
  int passes = 2;
  for (;;) {
    if (py > ymax) {
      if (qy > ymax) return false;
      px = MoveAlong(px, qx - px, ymax - py, qy - py);
      py = ymax;
      passes = 2;
    } else if (py < ymin) {
      if (qy < ymin) return false;
      px = MoveAlong(px, qx - px, ymin - py, qy - py);
      py = ymin;
      passes = 2;
    } else if (px > xmax) {
      if (qx > xmax) return false;
      py = MoveAlong(py, qy - py, xmax - px, qx - px);
      px = xmax;
      passes = 2;
    } else if (px < xmin) {
      if (qx < xmin) return false;
      py = MoveAlong(py, qy - py, xmin - px, qx - px);
      px = xmin;
      passes = 2;
    } else {
      if (--passes == 0) return true;
      std::swap(px, qx);
      std::swap(py, qy);
    }
  }
}

}  // namespace

void AddLineToBlocks(BlockGrid &grid, const Linedef &line) {
  const int x1 = static_cast<int>(line.start_vertex->x);
  const int y1 = static_cast<int>(line.start_vertex->y);
  const int x2 = static_cast<int>(line.end_vertex->x);
  const int y2 = static_cast<int>(line.end_vertex->y);

  // Division truncates toward zero, so a line less than one block left of
  // (or below) a truncated grid still lands in its first column (row).
  int bx1 = (std::min(x1, x2) - grid.origin_x) / 128;
  int by1 = (std::min(y1, y2) - grid.origin_y) / 128;
  int bx2 = (std::max(x1, x2) - grid.origin_x) / 128;
  int by2 = (std::max(y1, y2) - grid.origin_y) / 128;

  bx1 = std::max(bx1, 0);
  by1 = std::max(by1, 0);
  bx2 = std::min(bx2, grid.columns - 1);
  by2 = std::min(by2, grid.rows - 1);
  if (bx2 < bx1 || by2 < by1) return;

  const int number = line.index;
  if (by1 == by2) {
    for (int bx = bx1; bx <= bx2; bx++) BlockAdd(grid, by1 * grid.columns + bx, number);
  } else if (bx1 == bx2) {
    for (int by = by1; by <= by2; by++) BlockAdd(grid, by * grid.columns + bx1, number);
  } else {
    for (int by = by1; by <= by2; by++)
      for (int bx = bx1; bx <= bx2; bx++)
        if (LineTouchesBlock(grid, x1, y1, x2, y2, bx, by)) BlockAdd(grid, by * grid.columns + bx, number);
  }
}

void BlockAdd(BlockGrid &grid, int block, int line_number) {
  if (block < 0 || block >= grid.total_blocks)
    FailInternal("BlockAdd: bad block number %d", block);

  std::unique_ptr<BlockList> &list = grid.block_lists[static_cast<size_t>(block)];
  if (!list) {
    list = std::make_unique<BlockList>();
    list->lines.resize(static_cast<size_t>(list->capacity - 3));
  }
  if (list->line_count + 3 == list->capacity) {
    list->capacity += 32;
    list->lines.resize(static_cast<size_t>(list->capacity - 3));
  }

  const uint16_t number = static_cast<uint16_t>(line_number);
  list->hash = static_cast<uint16_t>(((list->hash << 4) | (list->hash >> 12)) ^ number);
  list->lines[static_cast<size_t>(list->line_count)] = number;
  list->line_count++;
}

namespace {

// Compares two lists of equal length as the byte strings the lump holds,
// each number low byte first.
int CompareLines(const BlockList &a, const BlockList &b) {
  for (int i = 0; i < a.line_count; i++) {
    uint16_t wa = a.lines[static_cast<size_t>(i)];
    uint16_t wb = b.lines[static_cast<size_t>(i)];
    if (wa == wb) continue;
    int lo_a = wa & 0xFF, lo_b = wb & 0xFF;
    if (lo_a != lo_b) return lo_a < lo_b ? -1 : 1;
    return (wa >> 8) < (wb >> 8) ? -1 : 1;
  }
  return 0;
}

}  // namespace

int CompareBlockLists(BlockGrid &grid, int a, int b) {
  const BlockList *list_a = grid.block_lists[static_cast<size_t>(a)].get();
  const BlockList *list_b = grid.block_lists[static_cast<size_t>(b)].get();

  if (list_a == list_b) return 0;
  if (!list_a) return -1;
  if (!list_b) return 1;
  if (list_a->line_count != list_b->line_count) return list_a->line_count - list_b->line_count;
  if (list_a->hash != list_b->hash) return int{list_a->hash} - int{list_b->hash};
  return CompareLines(*list_a, *list_b);
}

void MergeDuplicateBlocks(BlockGrid &grid, Report &report, Progress &progress) {
  const int total = grid.total_blocks;
  grid.list_offsets.assign(static_cast<size_t>(total), kOffsetNotSet);
  grid.block_order.resize(static_cast<size_t>(total));
  progress.Tick();

  for (int i = 0; i < total; i++) grid.block_order[static_cast<size_t>(i)] = i;
  MergeSort(grid.block_order, [&](int a, int b) { return CompareBlockLists(grid, a, b); });

  // Sizes in words: `position` runs over the lump as it is written;
  // `unshared` is the size with one list per block, empty ones included.
  const int64_t empty_list = total + 4;
  int64_t position = total + 6;
  int64_t unshared = total + 4;
  int64_t shared = total + 6;
  progress.Tick();

  for (int i = 0; i < total; i++) {
    const int block = grid.block_order[static_cast<size_t>(i)];
    std::unique_ptr<BlockList> &list = grid.block_lists[static_cast<size_t>(block)];
    int32_t &offset = grid.list_offsets[static_cast<size_t>(block)];
    if (!list) {
      offset = static_cast<int32_t>(empty_list);
      grid.block_order[static_cast<size_t>(i)] = kListNotWritten;
      unshared += 2;
      continue;
    }
    const int64_t size = list->line_count + 2;
    // A run of identical lists is written once, at its last member.
    if (i + 1 < total && CompareBlockLists(grid, block, grid.block_order[static_cast<size_t>(i) + 1]) == 0) {
      offset = static_cast<int32_t>(position);
      grid.block_order[static_cast<size_t>(i)] = kListNotWritten;
      list.reset();
      unshared += size;
    } else {
      offset = static_cast<int32_t>(position);
      position += size;
      unshared += size;
      shared += size;
    }
  }

  if (position > 65535) report.Warning("Blockmap has OVERFLOWED!  May cause problems or even crash\n");

  grid.compression_percent = static_cast<int>(std::max<int64_t>(0, (unshared - shared) * 100 / unshared));
}
