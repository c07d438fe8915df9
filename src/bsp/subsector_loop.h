// A subsector's segs as the loop a GL renderer draws: in order round it,
// each seg ending where the next begins, nothing sticking out.
#ifndef TARVIK_BSP_SUBSECTOR_LOOP_H
#define TARVIK_BSP_SUBSECTOR_LOOP_H

#include "bsp/bsp_build.h"
#include "bsp/bsp_records.h"

// Corners of a sliver can lie within the clockwise sort's tolerance of each
// other as seen from the middle, and then keep their incoming order. When
// the segs close a loop, following it from the first seg gives the order;
// when they do not, the sorted order stays.
void FollowLoop(Seg **segs, int count);

// A subsector whose segs run as one chain with a gap between its two ends
// (the partition that made the gap found a wall or the void there, beside a
// sector that is not closed, or the gap was too short for a miniseg pair)
// is closed with one miniseg across the gap, when that keeps it convex. The
// miniseg has no partner: the space across is another subsector's or
// nobody's. A lone real seg is closed the same way, by a miniseg back along
// it: a loop of two segs and no area.
void CloseOpenChain(BspBuild &bsp, Subsector *subsector);

// The search found no line with real segs on both sides, so a leaf's region
// lies ahead of every line of its real segs, and a miniseg behind one of
// them runs outside it (laid along an earlier partition across space a
// later wall closes off). Such minisegs leave the subsector and every lump.
void DropMinisegsOutside(Subsector *subsector);

#endif
