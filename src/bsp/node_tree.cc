#include "bsp/node_tree.h"

#include <array>
#include <utility>
#include <vector>

#include "bsp/partition_search.h"
#include "bsp/seg_blocks.h"
#include "bsp/seg_division.h"
#include "bsp/seg_geometry.h"
#include "engine/report.h"
#include "level/level.h"

namespace {

// Halving the deltas of a partition this long keeps them in 16 bits.
constexpr double LONG_PARTITION_LENGTH = 30000;

// Neighbouring segs whose angles round the middle differ by no more than
// this keep their incoming order.
constexpr double CLOCKWISE_TOLERANCE = 1.0 / 1024.0;

// A top block for one side of a node: the divided block's box, nothing else.
SegBlock *TakeSideBlock(const SegBlock *parent) {
  SegBlock *side = TakeBlock();
  side->x1 = parent->x1;
  side->y1 = parent->y1;
  side->x2 = parent->x2;
  side->y2 = parent->y2;
  return side;
}

void ComputeMiddle(Subsector *sub) {
  double sum_x = 0;
  double sum_y = 0;
  int count = 0;
  for (const Seg *seg = sub->seg_list; seg; seg = seg->next_seg) {
    sum_x += seg->start_vertex->x + seg->end_vertex->x;
    sum_y += seg->start_vertex->y + seg->end_vertex->y;
    count += 2;
  }
  sub->middle_x = sum_x / count;
  sub->middle_y = sum_y / count;
}

double AngleFromMiddle(const Subsector *sub, const Seg *seg) {
  return AngleOf(seg->start_vertex->x - sub->middle_x, seg->start_vertex->y - sub->middle_y);
}

// Gnome sort by decreasing angle: stable within the tolerance, and cheap on
// the small, nearly sorted lists it sees.
void SortClockwise(const Subsector *sub, Seg **segs, int count) {
  int i = 0;
  while (i + 1 < count) {
    if (AngleFromMiddle(sub, segs[i]) + CLOCKWISE_TOLERANCE < AngleFromMiddle(sub, segs[i + 1])) {
      std::swap(segs[i], segs[i + 1]);
      if (i > 0) i--;
    } else {
      i++;
    }
  }
}

void RelinkSegs(Subsector *sub, Seg *const *segs, int count) {
  Seg **link = &sub->seg_list;
  for (int i = 0; i < count; i++) {
    *link = segs[i];
    link = &segs[i]->next_seg;
  }
  *link = nullptr;
}

// Moves every seg of the block and its children into the subsector.
void CollectBlockSegs(Subsector *subsector, SegBlock *block) {
  while (Seg *seg = block->seg_list) {
    block->seg_list = seg->next_seg;
    seg->owner_block = nullptr;
    seg->next_seg = subsector->seg_list;
    subsector->seg_list = seg;
  }

  for (SegBlock *&child : block->children) {
    if (!child) continue;
    CollectBlockSegs(subsector, child);
    RecycleBlock(child);
    child = nullptr;
  }

  block->real_count = 0;
  block->mini_count = 0;
}

Subsector *CreateSubsec(SegBlock *block) {
  Subsector *sub = AllocSubsector();
  sub->out_index = CurrentLevel().subsectors.count() - 1;

  CollectBlockSegs(sub, block);

  // Only a level without a single seg can get here with nothing: its middle
  // point would be 0 / 0.
  if (!sub->seg_list) FailFatal("The level has no segs: there is nothing to build nodes from");

  ComputeMiddle(sub);
  return sub;
}

}  // namespace

void SetNodeLine(Node *node, const Seg *partition) {
  node->x = static_cast<int>(partition->start_x);
  node->y = static_cast<int>(partition->start_y);
  node->dx = static_cast<int>(partition->delta_x);
  node->dy = static_cast<int>(partition->delta_y);

  if (partition->p_length < LONG_PARTITION_LENGTH) return;

  // Halving an even or zero delta keeps the line's direction exactly;
  // halving an odd one does not.
  if (node->dx != 0 && node->dy != 0 && ((node->dx & 1) || (node->dy & 1)))
    ShowMinorWarning("Loss of accuracy on VERY long node: (%d,%d) -> (%d,%d)\n", node->x, node->y,
                     node->x + node->dx, node->y + node->dy);
  node->long_partition = 1;
}

int BuildNodeTree(SegBlock *block, Node **node_out, Subsector **subsector_out, int depth) {
  *node_out = nullptr;
  *subsector_out = nullptr;

  if (CancelRequested()) return BuildCancelled;

  Seg *partition = ChoosePartition(block, depth);
  if (!partition) {
    // The search also gives up early on a cancel request.
    if (CancelRequested()) return BuildCancelled;
    *subsector_out = CreateSubsec(block);
    return BuildSucceeded;
  }

  SegBlock *left = TakeSideBlock(block);
  SegBlock *right = TakeSideBlock(block);

  Intersection *cuts = nullptr;
  SeparateSegs(block, partition, left, right, &cuts);

  if (right->real_count == 0 && right->mini_count == 0)
    FailInternal("Separated seg-list has no RIGHT side");
  if (left->real_count == 0 && left->mini_count == 0)
    FailInternal("Separated seg-list has no LEFT side");

  Tick();

  MakeMinisegs(partition, left, right, &cuts);

  Node *node = AllocNode();
  *node_out = node;
  SetNodeLine(node, partition);

  SegBlockBounds(left, &node->left.bounds);
  SegBlockBounds(right, &node->right.bounds);

  int result = BuildNodeTree(left, &node->left.child_node, &node->left.child_subsector, depth + 1);
  RecycleBlock(left);
  if (result != BuildSucceeded) {
    RecycleBlock(right);
    return result;
  }

  result = BuildNodeTree(right, &node->right.child_node, &node->right.child_subsector, depth + 1);
  RecycleBlock(right);
  return result;
}

void ClockwiseOrder(Subsector *subsector) {
  int count = 0;
  for (const Seg *seg = subsector->seg_list; seg; seg = seg->next_seg) count++;

  // Most subsectors are small: sort them without touching the heap.
  std::array<Seg *, 32> fixed;
  std::vector<Seg *> allocated;
  Seg **segs = fixed.data();
  if (count > static_cast<int>(fixed.size())) {
    allocated.resize(static_cast<size_t>(count));
    segs = allocated.data();
  }

  int i = 0;
  for (Seg *seg = subsector->seg_list; seg; seg = seg->next_seg) segs[i++] = seg;

  SortClockwise(subsector, segs, count);
  RelinkSegs(subsector, segs, count);
}
