// A box of whole map units. The block grid and the node builder both bound
// the map's lines with it, so it lives with the map's records.
#ifndef TARVIK_LEVEL_BBOX_H
#define TARVIK_LEVEL_BBOX_H

struct BBox {
  int min_x, min_y, max_x, max_y;
};

#endif
