// The line-of-sight REJECT (-fullreject): the bit for sectors a and b is set
// exactly when no straight line joins a point of a to a point of b without
// crossing a wall. Two-sided linedefs let sight through whatever the heights
// of their sectors (doors and lifts move); a sector always sees itself; the
// table is symmetric.
//
// Definitions, for every map, broken or not:
// - A portal is a linedef with a sector on both sides and the two-sided
//   flag; every other linedef of non-zero length is a wall (one-sided, a
//   side without a sector, two sides without the flag). Zero-length
//   linedefs are ignored.
// - Sectors are open areas, walls closed: a line that only grazes a wall
//   (through its end, or along it) is judged by the lines beside it, so it
//   sees what they see (sight_tracer.h). A crossing of two linedefs in the
//   middle (a broken map) lets each portal there count on both sides of a
//   wall crossed at the same place.
// - A sector is met by a line that crosses one of its portals; a sector
//   without portals sees only itself, as does a sector without lines.
//   A linedef with the same sector on both sides is a portal into that
//   sector.
// - Sight passes from sector to sector only through portals (the search,
//   sight_search.h): an unclosed sector leaks no sight through its gap.
//
// The work: for every pair of points that see each other (found by a
// search from each point, split among threads by point number), the line
// through them is traced exactly and every stretch of it marks the sectors
// it meets. On a map whose sectors fill their areas (sight_areas.h), a
// trace that the search's directions show can mark nothing new is not made
// (sight_fan.h); that leaves the table as it was. The threads mark one
// shared table with atomic ors (sight_table.h): a trace marks what it
// marks whatever the others have done, so the bytes are the same at every
// thread count.
#ifndef TARVIK_REJECT_SIGHT_REJECT_H
#define TARVIK_REJECT_SIGHT_REJECT_H

#include <cstdint>
#include <vector>

#include "base/progress.h"
#include "base/report.h"
#include "level/level.h"
#include "reject/sight_map.h"
#include "reject/sight_table.h"

// The table of the map, on up to `threads` threads. With a progress, the
// calling thread ticks it now and then (part 0 of the work runs there).
SightTable SightRejectTable(const SightMap &map, int threads, Progress *progress = nullptr);

// The level's REJECT lump made with the table; reports the sector
// pairs it hides. A level whose linedef ends are not whole numbers (none
// that a binary level has) gets the simple table.
std::vector<uint8_t> BuildSightReject(Level &level, int threads, Report &report, Progress &progress);

#endif
