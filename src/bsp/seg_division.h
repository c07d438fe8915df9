// Dividing a node's segs by the partition, and closing the subsectors with
// minisegs along it.
#ifndef TARVIK_BSP_SEG_DIVISION_H
#define TARVIK_BSP_SEG_DIVISION_H

#include "bsp/bsp_build.h"
#include "level/records.h"

// Told of every seg a split is about to change (the seg and its twin),
// while it still has its old values.
class SplitWatcher {
 public:
  virtual void SegChanging(Seg *seg) = 0;

 protected:
  ~SplitWatcher() = default;
};

void SeparateSegs(BspBuild &bsp, SegBlock *block, const Seg *partition, SegBlock *left, SegBlock *right,
                  Intersection **cuts, SplitWatcher *watcher = nullptr);
void DivideSeg(BspBuild &bsp, Seg *seg, const Seg *partition, SegBlock *left, SegBlock *right,
               Intersection **cuts, SplitWatcher *watcher = nullptr);
Seg *BreakSeg(BspBuild &bsp, Seg *seg, double x, double y, SplitWatcher *watcher = nullptr);
void RecordIntersection(BspBuild &bsp, Intersection **cuts, Vertex *vertex, const Seg *partition);
void MakeMinisegs(BspBuild &bsp, const Seg *partition, SegBlock *left, SegBlock *right, Intersection **cuts);

#endif
