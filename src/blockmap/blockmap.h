// The block grid of a level and the BLOCKMAP lump.
#ifndef TARVIK_BLOCKMAP_BLOCKMAP_H
#define TARVIK_BLOCKMAP_BLOCKMAP_H

#include "bsp/records.h"

struct BlockGrid {
  int origin_x = 0;
  int origin_y = 0;
  int columns = 0;
  int rows = 0;
  int total_blocks = 0;
  int compression_percent = 0;
};

BlockGrid &CurrentGrid();

BBox FindLineBounds();
void SetupBlockGrid();
void BuildBlockmap();

#endif
