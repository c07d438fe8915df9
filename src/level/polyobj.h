// Hexen polyobjects: their sectors' lines are made costly to split.
#ifndef TARVIK_LEVEL_POLYOBJ_H
#define TARVIK_LEVEL_POLYOBJ_H

#include "level/level.h"

void ScanPolyobjSpots(Level &level);
void ClaimPolyobjSector(Level &level, double x, double y);

#endif
