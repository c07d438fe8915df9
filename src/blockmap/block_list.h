// The list of linedefs that touch one block of the grid.
#ifndef TARVIK_BLOCKMAP_BLOCK_LIST_H
#define TARVIK_BLOCKMAP_BLOCK_LIST_H

#include <cstdint>
#include <vector>

struct BlockList {
  int line_count = 0;
  // Size in 16-bit words as the lump format counts it, the three header
  // words included; the lines grow in steps of 32 words.
  int capacity = 32;
  // Running hash of the numbers added; lets most comparisons between lists
  // end without looking at the lines.
  uint16_t hash = 0x1234;
  std::vector<uint16_t> lines;  // capacity - 3 slots, line_count used
};

#endif
