/*
 * Turns the build's records into the numbers that node lumps store, and settles the order of segs
 * and nodes on which those numbers depend. SortSegsByIndex puts the seg array in number order, and
 * NumberNodes numbers the tree from the leaves up. The field helpers then only read what was
 * numbered, so they give useful results only after that.
 */
#include "bsp/node_fields.h"

#include <algorithm>

#include "base/merge_sort.h"
#include "base/report.h"
#include "level/level.h"

void AppendU32(std::vector<uint8_t> &bytes, uint32_t value) {
  Record<4> record;
  record.Put32(value);
  record.AppendTo(bytes);
}

// Only the totals are written, without first seg numbers, so these must follow from adding up the
// totals before: with totals 3 and 2 the second subsector has to start at seg 3.
void AppendSubsectorSegCounts(BspBuild &bsp, std::vector<uint8_t> &bytes) {
  AppendU32(bytes, static_cast<uint32_t>(bsp.subsectors.count()));
  int next_first = 0;
  for (const Subsector *subsector : bsp.subsectors) {
    // An empty subsector is not compared, as FirstSegNumber gives 0 for it wherever it stands.
    if (subsector->seg_total > 0 && FirstSegNumber(subsector) != next_first)
      FailInternal("Subsector %d does not follow on (%d != %d)", subsector->out_index,
                   FirstSegNumber(subsector), next_first);
    AppendU32(bytes, static_cast<uint32_t>(subsector->seg_total));
    next_first += subsector->seg_total;
  }
}

// Drops the fraction towards zero, so -1.5 gives -1. The step through 64 bits keeps the low 32
// bits of a value too big for int, where a direct conversion would be undefined.
int Truncated(double value) { return static_cast<int>(static_cast<int64_t>(value)); }

// 16 bits of whole units and 16 of fraction: 32.5 becomes 0x00208000, and -1 becomes 0xFFFF0000.
uint32_t FixedPoint(double value) {
  return static_cast<uint32_t>(static_cast<int64_t>(value * 65536.0));
}

int PartnerNumber(const Seg *seg) {
  if (!seg->twin || seg->twin->out_index == RemovedSeg) return -1;
  return seg->twin->out_index;
}

int FirstSegNumber(const Subsector *subsector) {
  return subsector->seg_list ? subsector->seg_list->out_index : 0;
}

namespace {

int CompareSegIndices(Seg *const &a, Seg *const &b) {
  // Both segs are checked, since an unnumbered one may arrive on either side of the comparison.
  for (const Seg *seg : {a, b})
    if (seg->out_index < 0)
      FailInternal("Seg from (%1.1f,%1.1f) to (%1.1f,%1.1f) never reached a subsector !",
                   seg->start_vertex->x, seg->start_vertex->y, seg->end_vertex->x,
                   seg->end_vertex->y);
  return a->out_index - b->out_index;
}

// WideChildNumber follows the subsector pointer whenever there is no child node, so one of the two
// must be set.
void CheckChildren(const Node *node) {
  if (!node->right.child_node && !node->right.child_subsector)
    FailInternal("Bad right child in node %d", node->out_index);
  if (!node->left.child_node && !node->left.child_subsector)
    FailInternal("Bad left child in node %d", node->out_index);
}

}  // namespace

void SortSegsByIndex(BspBuild &bsp) {
  // The numbers are 0 to next_seg_index - 1, each once, and RemovedSeg for
  // segs taken out: then each seg goes straight to its place, the removed
  // ones after the rest in the order they had, as the merge sort would
  // leave them. Anything else is left to the merge sort, which also stops
  // at an unnumbered seg.
  std::vector<Seg *> &segs = bsp.segs.items();
  const size_t numbered = static_cast<size_t>(std::max(bsp.next_seg_index, 0));
  // The numbered segs fill the front and the removed ones the back: with 5 segs and next_seg_index
  // 3, removed segs go to places 3 and 4.
  std::vector<Seg *> placed(segs.size(), nullptr);
  size_t next_removed = numbered;
  for (Seg *seg : segs) {
    const int n = seg->out_index;
    Seg **place = nullptr;
    if (n == RemovedSeg && next_removed < placed.size())
      place = &placed[next_removed++];
    else if (n >= 0 && static_cast<size_t>(n) < numbered && !placed[static_cast<size_t>(n)])
      place = &placed[static_cast<size_t>(n)];
    // An unnumbered seg or a number met twice ends up here. segs has not been changed yet, so the
    // merge sort starts from the original order.
    if (!place) {
      MergeSort(segs, CompareSegIndices);
      return;
    }
    *place = seg;
  }
  if (next_removed != placed.size()) {
    MergeSort(segs, CompareSegIndices);
    return;
  }
  segs.swap(placed);
}

// Right subtree, left subtree, then the node itself: children have lower numbers than their
// parent, and the root gets the last one. The explicit stack keeps a deep, lopsided tree from
// using up the call stack.
std::vector<Node *> NumberNodes(BspBuild &bsp, Node *root) {
  bsp.next_node_index = 0;
  std::vector<Node *> order;
  order.reserve(static_cast<size_t>(bsp.nodes.count()));

  // A node waits on the stack until both its subtrees are numbered.
  struct Pending {
    Node *node;
    int subtrees_queued;
  };
  std::vector<Pending> stack;
  if (root) stack.push_back({root, 0});
  while (!stack.empty()) {
    Pending &top = stack.back();
    // Copied out because push_back may move the stack's elements and leave top dangling; for the
    // same reason subtrees_queued is updated before the push.
    Node *node = top.node;
    if (top.subtrees_queued == 0) {
      top.subtrees_queued = 1;
      if (node->right.child_node) stack.push_back({node->right.child_node, 0});
      continue;
    }
    if (top.subtrees_queued == 1) {
      top.subtrees_queued = 2;
      if (node->left.child_node) stack.push_back({node->left.child_node, 0});
      continue;
    }
    stack.pop_back();
    // Numbered before the check, so that a failure message names the node by its new number.
    node->out_index = bsp.next_node_index++;
    CheckChildren(node);
    order.push_back(node);
  }
  return order;
}

// A long partition is stored at half its deltas, rounded towards zero: 40001 becomes 20000 and
// -40001 becomes -20000. The start point is kept.
StoredPartition PartitionOf(const Node *node) {
  int dx = node->long_partition ? node->dx / 2 : node->dx;
  int dy = node->long_partition ? node->dy / 2 : node->dy;
  return StoredPartition{node->x, node->y, dx, dy};
}

namespace {

// The child's own number must already be set, which the order of NumberNodes ensures for child
// nodes. The flag tells subsector 5 from node 5.
uint32_t WideChildNumber(const NodeChild &child) {
  if (child.child_node) return static_cast<uint32_t>(child.child_node->out_index);
  return static_cast<uint32_t>(child.child_subsector->out_index) | WideChildIsSubsector;
}

}  // namespace

Record<32> WideNodeRecord(const Node *node) {
  StoredPartition line = PartitionOf(node);
  Record<32> record;
  record.Put16(line.x).Put16(line.y).Put16(line.dx).Put16(line.dy);
  PutBounds(record, node->right.bounds);
  PutBounds(record, node->left.bounds);
  record.Put32(WideChildNumber(node->right)).Put32(WideChildNumber(node->left));
  return record;
}
