// The map's linedefs as the chain search (sight_flow.h) meets them: after
// crossing a portal, a line crosses next a linedef of one of the portal's
// two sectors, the portal's neighbours; and which of two linedefs a line
// crosses first.
#ifndef TARVIK_REJECT_SIGHT_REACH_H
#define TARVIK_REJECT_SIGHT_REACH_H

#include <vector>

#include "reject/sight_map.h"

struct SightReach {
  explicit SightReach(const SightMap &map);

  // Per portal, the other linedefs facing its front or back sector, each
  // once (line k's from next_start[k] to next_start[k + 1] in next; none for
  // a wall).
  std::vector<int> next_start, next;
};

// Whether every line that crosses linedef xl–xr with xl on its left and
// the linedef wl–wr with wl on its left crosses the second after the first.
// The two must not cross each other (sight_flow_fit.h); for such linedefs
// the order is the same for every line crossing both so.
bool CrossedAfter(const SightMap &map, int xl, int xr, int wl, int wr);

#endif
