// A last partition for a leaf that a line of its own segs still cuts into.
//
// The search takes a line only when real segs lie wholly on both sides. A
// line that leaves no real seg wholly on one side but splits some there (a
// one-sided line standing inside a sector, whose back faces the walls
// around it) is passed over, and the segs around it would stay one
// subsector that the line cuts into: not convex, its loop broken at the
// line. Such a leaf is divided by the cheapest line of its real segs
// whose sides each get a real seg or a piece of one, under the usual costs.
#ifndef TARVIK_BSP_SPLIT_PARTITION_H
#define TARVIK_BSP_SPLIT_PARTITION_H

#include <vector>

#include "bsp/bsp_records.h"

// The segs of a block tree, in the order the build walks them, into `segs`
// (cleared first): a leaf's segs, gathered once for the checks below.
void CollectLeafSegs(const SegBlock *top, std::vector<const Seg *> *segs);

// The partition seg, or none when no line of the leaf's segs cuts into it.
Seg *ChooseSplittingPartition(const std::vector<const Seg *> &segs, int split_factor);

#endif
