/*
 * Lays the merged grid out as words, then as bytes. MergeDuplicateBlocks must have run first:
 * offsets are written as that step gave them and not measured here, so the header, the empty list
 * and the order of the lists must match what it assumed, or offsets would point at the wrong
 * words.
 */
#include "blockmap/blockmap_writer.h"

#include "blockmap/blockmap.h"
#include "base/report.h"
#include "wad/level_lumps.h"

std::vector<uint16_t> BlockmapWords(BlockGrid &grid) {
  std::vector<uint16_t> words;
  words.reserve(static_cast<size_t>(grid.total_blocks) + 6);

  // A negative origin keeps its two's complement bits: -16 is written as 0xFFF0.
  words.push_back(static_cast<uint16_t>(grid.origin_x));
  words.push_back(static_cast<uint16_t>(grid.origin_y));
  words.push_back(static_cast<uint16_t>(grid.columns));
  words.push_back(static_cast<uint16_t>(grid.rows));

  for (int block = 0; block < grid.total_blocks; block++) {
    int32_t offset = grid.list_offsets[static_cast<size_t>(block)];
    if (offset == kOffsetNotSet) FailInternal("WriteBlockmap: offset %d not set.", block);
    // Past 65535 words the offset wraps; the overflow warning has said so.
    words.push_back(static_cast<uint16_t>(offset));
  }

  // This list starts at word 4 + total_blocks, which is word 10 for six blocks; empty blocks point
  // here.
  words.push_back(0x0000);
  words.push_back(0xFFFF);

  for (int i = 0; i < grid.total_blocks; i++) {
    int block = grid.block_order[static_cast<size_t>(i)];
    if (block == kListNotWritten) continue;
    const BlockList *list = grid.block_lists[static_cast<size_t>(block)].get();
    if (!list) FailInternal("WriteBlockmap: block %d is NULL !", i);
    words.push_back(0x0000);
    words.insert(words.end(), list->lines.begin(), list->lines.begin() + list->line_count);
    words.push_back(0xFFFF);
  }
  return words;
}

std::vector<uint8_t> BlockmapLump(BlockGrid &grid) {
  std::vector<uint16_t> words = BlockmapWords(grid);
  std::vector<uint8_t> bytes;
  bytes.reserve(words.size() * 2);
  for (uint16_t word : words) {
    bytes.push_back(static_cast<uint8_t>(word & 0xFF));
    bytes.push_back(static_cast<uint8_t>(word >> 8));
  }
  return bytes;
}
