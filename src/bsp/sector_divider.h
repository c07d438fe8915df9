// Dividing a convex seg set whose segs face more than one sector.
//
// The partition search stops when no line of the segs leaves real segs on
// both sides: the segs enclose a convex region. Mostly they face one
// sector; when they face two, part of the region would report the wrong
// floor, light and specials, since a subsector takes its sector from its
// first seg. That happens where a line's sector is not the one around it (a
// line of one sector on both sides standing inside another, as the
// self-referencing sector trick has it) or where a sector is not closed.
//
// No line of the segs divides such a region, so the divider is a line
// parallel to one of them: a seg S whose line holds only segs of S's
// sector, and is touched only by segs of that sector, goes behind a line
// drawn between S's line and the nearest corner off it. The node lumps
// write lines through whole points, so the divider runs through whole
// points, clear of every seg end.
#ifndef TARVIK_BSP_SECTOR_DIVIDER_H
#define TARVIK_BSP_SECTOR_DIVIDER_H

#include <cstdint>
#include <vector>

#include "bsp/bsp_records.h"

struct SectorDivider {
  int x, y;    // a whole point of the line
  int dx, dy;  // its direction, reduced
};

// Whether the real segs of a leaf face more than one sector.
bool FacesSeveralSectors(const std::vector<const Seg *> &segs);

// A line that parts the leaf's segs so that one side faces a single sector,
// splitting no real seg; false when there is none.
bool FindSectorDivider(const std::vector<const Seg *> &segs, SectorDivider *divider);

#endif
