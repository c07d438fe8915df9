// Hexen polyobjects: their sectors' lines are made costly to split.
#ifndef TARVIK_LEVEL_POLYOBJ_H
#define TARVIK_LEVEL_POLYOBJ_H

void ScanPolyobjSpots();
void ClaimPolyobjSector(double x, double y);

#endif
