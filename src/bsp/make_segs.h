#ifndef TARVIK_BSP_MAKE_SEGS_H
#define TARVIK_BSP_MAKE_SEGS_H

#include "bsp/bsp_build.h"

#include "level/records.h"

// One seg per linedef side, filed in a root block sized from the block grid.
SegBlock *MakeSegs(BspBuild &bsp, const BBox &area);

#endif
