// The level's segs, one for each side of each linedef, made before the
// node build from the pruned map.
#ifndef TARVIK_BSP_MAKE_SEGS_H
#define TARVIK_BSP_MAKE_SEGS_H

#include <vector>

#include "bsp/bsp_build.h"
#include "bsp/bsp_records.h"

// One seg per linedef side, filed in a root block covering `area` (the block
// grid's, its sides grown to powers of two).
SegBlock *MakeSegs(BspBuild &bsp, const BBox &area);

// Gives each line its same_line: the first of the lines that are the same
// line exactly, in either direction.
void NumberSameLines(std::vector<DividingLine> &lines);

#endif
