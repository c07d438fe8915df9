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

#include "bsp/bsp_records.h"

// The line of a real seg (one with a linedef) as a partition
// (`DividingLine`, bsp/bsp_records.h): the seg's cached one when it has it,
// else worked out; a seg of no linedef gives its own line.
DividingLine LineOfPartition(const Seg *seg);

// A seg whose cached line values are those of the partition line, for the
// division and the node: the partition seg itself lies on that line by its
// origin linedef, whatever its own ends are. From the seg's `dividing` when
// it has one.
Seg DividingSeg(const Seg *partition);

#endif
