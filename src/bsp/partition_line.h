// The line a node divides its segs by, which is also the line its lumps
// write.
//
// A partition seg is often a piece of a split linedef, whose fractional
// ends no node lump holds. Dividing by the piece's own line and writing its
// ends rounded tilts the written line away from the one the segs were
// divided by, and the engine then sends points beside the line to the wrong
// side. So a partition always divides by the line through its linedef's own
// ends, pointing the seg's way, in the form the lumps can hold exactly.
#ifndef TARVIK_BSP_PARTITION_LINE_H
#define TARVIK_BSP_PARTITION_LINE_H

#include "level/records.h"

struct PartitionLine {
  double x, y;    // a point of the line: the linedef's start, seen from the seg's side
  double dx, dy;  // its direction, exactly as written (before a long line is halved)
  // The partition's line has a delta over 30000 long: the node writers
  // write half of dx, dy, which are even unless the direction had to change.
  bool long_partition;
  // Fitting the line to the lumps moved it off its linedef's far end: the
  // line through both ends has no form the 16-bit fields can hold.
  bool moved;
  // Some end of the linedef is off whole numbers (only text maps have such
  // vertices): only the fractional node forms hold the line exactly.
  bool fractional;
};

// The line of a real seg (one with a linedef) as a partition; a seg of no
// linedef gives its own line.
PartitionLine LineOfPartition(const Seg *seg);

// The cached line values of the partition line, worked out.
DividingLine DividingLineOf(const Seg *partition);

// A seg whose cached line values are those of the partition line, for the
// division and the node: the partition seg itself lies on that line by its
// origin linedef, whatever its own ends are. From the seg's `dividing` when
// it has one.
Seg DividingSeg(const Seg *partition);

#endif
