// Dividing a node's segs by the partition, and closing the subsectors with
// minisegs along it.
#ifndef TARVIK_BSP_SEG_DIVISION_H
#define TARVIK_BSP_SEG_DIVISION_H

#include "bsp/records.h"

void SeparateSegs(SegBlock *block, const Seg *partition, SegBlock *left, SegBlock *right,
                  Intersection **cuts);
void DivideSeg(Seg *seg, const Seg *partition, SegBlock *left, SegBlock *right,
               Intersection **cuts);
Seg *BreakSeg(Seg *seg, double x, double y);
void RecordIntersection(Intersection **cuts, Vertex *vertex, const Seg *partition);
void MakeMinisegs(const Seg *partition, SegBlock *left, SegBlock *right, Intersection **cuts);
void ReleaseCutPool();

#endif
