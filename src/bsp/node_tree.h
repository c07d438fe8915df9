// The recursive node builder.
#ifndef TARVIK_BSP_NODE_TREE_H
#define TARVIK_BSP_NODE_TREE_H

#include "bsp/records.h"

int BuildNodeTree(SegBlock *block, Node **node_out, Subsector **subsector_out, int depth);
void ClockwiseOrder(Subsector *subsector);

// The node's integer line from the partition seg, and the long partition
// flag for lines whose deltas the node writer halves.
void SetNodeLine(Node *node, const Seg *partition);

#endif
