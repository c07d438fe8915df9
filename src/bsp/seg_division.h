// Dividing a node's segs by the partition, and closing the subsectors with
// minisegs along it.
#ifndef TARVIK_BSP_SEG_DIVISION_H
#define TARVIK_BSP_SEG_DIVISION_H

#include "bsp/bsp_build.h"
#include "bsp/seg_blocks.h"
#include "bsp/bsp_records.h"

// Told of every seg a split is about to change (the seg and its twin),
// while it still has its old values.
class SplitWatcher {
 public:
  virtual void SegChanging(Seg *seg) = 0;

 protected:
  ~SplitWatcher() = default;
};

// The extremes of the seg ends a division puts on each side, minisegs
// included, taken as the segs are filed: the sides' bounds without another
// walk over their trees. They are those of the finished sides because a seg
// keeps its ends once it is on a side: besides the seg being divided, a
// split changes only its twin, and a twin already on a side was divided
// before it, with the same ends and so the same outcome, split then if
// ever.
struct SideExtremes {
  SegExtremes left, right;
};

void SeparateSegs(BspBuild &bsp, SegBlock *block, const Seg *partition, SegBlock *left, SegBlock *right,
                  Intersection **cuts, SplitWatcher *watcher = nullptr, SideExtremes *extremes = nullptr);
void DivideSeg(BspBuild &bsp, Seg *seg, const Seg *partition, SegBlock *left, SegBlock *right,
               Intersection **cuts, SplitWatcher *watcher = nullptr);
Seg *BreakSeg(BspBuild &bsp, Seg *seg, double x, double y, SplitWatcher *watcher = nullptr);
void RecordIntersection(BspBuild &bsp, Intersection **cuts, Vertex *vertex, const Seg *partition);
void MakeMinisegs(BspBuild &bsp, const Seg *partition, SegBlock *left, SegBlock *right, Intersection **cuts,
                  SideExtremes *extremes = nullptr);

#endif
