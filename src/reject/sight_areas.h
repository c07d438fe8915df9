// Whether a map's linedefs cut the plane into areas that each belong to
// one sector, as its sidedefs say: no two linedefs cross, overlap or touch
// anywhere but at their ends, and every side facing an area names the same
// sector (no sector, for the area around the whole map). Drawn so, a line
// of sight from a point goes from sector to sector only across portals
// listed by the sector it leaves, which is what the search from a point
// (sight_search.h) follows; so what the search's directions reach bounds
// what a trace along them can meet (sight_fan.h).
//
// Well-made levels are drawn so. Broken ones are not: unclosed sectors,
// sectors drawn inside others with their own sector on both sides (deep
// water), crossing linedefs. Those keep every trace.
#ifndef TARVIK_REJECT_SIGHT_AREAS_H
#define TARVIK_REJECT_SIGHT_AREAS_H

#include "reject/sight_map.h"

bool SectorsFillTheirAreas(const SightMap &map);

#endif
