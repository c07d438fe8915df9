// Hexen polyobjects: their sectors' lines are made costly to split.
#ifndef TARVIK_LEVEL_POLYOBJ_H
#define TARVIK_LEVEL_POLYOBJ_H

#include "base/report.h"
#include "level/level.h"
#include "wad/wad_file.h"

// Claims the sectors of the polyobject spots among the level's THINGS
// (none: nothing to claim).
void ScanPolyobjSpots(Level &level, const Lump *things, Report &report);
void ClaimPolyobjSector(Level &level, double x, double y, Report &report);

#endif
