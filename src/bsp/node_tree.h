// The node builder: partition, divide, and go on with each side, left
// first, until the segs need no partition.
#ifndef TARVIK_BSP_NODE_TREE_H
#define TARVIK_BSP_NODE_TREE_H

#include "bsp/bsp_build.h"
#include "bsp/partition_line.h"
#include "bsp/partition_search.h"
#include "bsp/bsp_records.h"

// Told, at every node the builder visits, of the node's segs (its top
// block) and the partition chosen for them, none for a leaf, before
// anything is divided. For checks of the search from outside.
class PartitionObserver {
 public:
  virtual void PartitionChosen(const SegBlock *top, const Seg *partition) = 0;
  // Once the tree is done: how the search went.
  virtual void SearchDone(const PartitionSearch::Figures &) {}

 protected:
  ~PartitionObserver() = default;
};

enum class TreeResult { Built, Cancelled };

// Builds the tree of the segs in block; the block itself stays the
// caller's. The tree is walked with a stack of its own, so its depth is
// bounded by memory, not by the thread's stack.
TreeResult BuildNodeTree(BspBuild &bsp, SegBlock *block, Node **node_out, Subsector **subsector_out, int depth,
                  PartitionObserver *observer = nullptr);
Subsector *CreateSubsec(BspBuild &bsp, SegBlock *block);
void CollectBlockSegs(BspBuild &bsp, Subsector *subsector, SegBlock *block);
void ClockwiseOrder(Subsector *subsector);

// The node's line from the partition seg's line (partition_line.h), and
// the long partition flag for lines whose deltas the node writers halve.
void SetNodeLine(BspBuild &bsp, Node *node, const Seg *partition);
void SetNodeLineTo(BspBuild &bsp, Node *node, const DividingLine &line);

#endif
