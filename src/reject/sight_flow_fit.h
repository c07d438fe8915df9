// Whether the chain search (sight_flow.h) may be used on a map: its points
// lie within ±2^15, as in every binary level (the sizes sight_cone.h counts
// on), and no two linedefs cross or overlap, so that which of two linedefs
// a line crosses first is the same for every line crossing both. Other
// maps (broken ones) keep the traced table (sight_tracer.h). And the
// linedefs' sectors must be the ones beside them (SidesFit).
#ifndef TARVIK_REJECT_SIGHT_FLOW_FIT_H
#define TARVIK_REJECT_SIGHT_FLOW_FIT_H

#include "reject/sight_map.h"

bool FlowFits(const SightMap &map);

// Whether each linedef's sectors are the ones beside it, as far as rays
// tell: going along x (or y for a linedef along x) from a point of it,
// either way, the first linedef met shares a sector with it (nothing met
// counting as no sector). Sectors standing in for others (one sector on
// both sides of linedefs drawn inside another, as for deep water) and many
// gaps fail. Which side is which is not asked: nothing here depends on it.
bool SidesFit(const SightMap &map);

#endif
