// Places copies of levels side by side as one big level, to make test
// levels past the classic node limits out of real ones.
#ifndef TARVIK_TESTS_LEVEL_TILER_H
#define TARVIK_TESTS_LEVEL_TILER_H

#include <string>
#include <vector>

#include "doom_level_io.h"

struct TileLimits {
  // A linedef's sidedef numbers are 16 bits, read unsigned with 0xFFFF for
  // none, so later copies share sidedefs past 65 535.
  size_t max_sidedefs = 65535;
  // Room left between the bounding boxes of neighbouring copies.
  int gap = 64;
  // Deathmatch starts kept over all copies.
  int max_deathmatch_starts = 10;
};

// Tiles the given levels (the same level may appear several times) in a
// grid of rows, in order, each copy's vertices, sidedefs, sectors and
// linedefs renumbered after the previous copies'. When a copy's sidedefs
// would pass limits.max_sidedefs, it shares the sidedefs (and so the
// sectors) of the first copy of the same level instead. The things are
// those of every copy, except that player starts come from the first copy
// only and deathmatch starts stop at the limit. Returns false with a
// message when the result cannot be held by the Doom format.
bool TileLevels(const std::vector<const DoomLevel *> &copies, const TileLimits &limits,
                DoomLevel &tiled, std::string &error);

#endif
