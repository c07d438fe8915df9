// Whether the chain search (sight_flow.h) may be used on a map: its points
// lie within ±2^15, as in every binary level (the sizes sight_cone.h counts
// on), and no two linedefs cross or overlap, so that which of two linedefs
// a line crosses first is the same for every line crossing both. Other
// maps (broken ones) keep the traced table (sight_tracer.h).
#ifndef TARVIK_REJECT_SIGHT_FLOW_FIT_H
#define TARVIK_REJECT_SIGHT_FLOW_FIT_H

#include "reject/sight_map.h"

bool FlowFits(const SightMap &map);

#endif
