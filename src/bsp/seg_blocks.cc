/*
 * Files segs in a binary tree of boxes, halving each block across its longer side until both sides
 * are at most LEAF_SIZE. A seg is held by the first block on its way down whose middle it crosses,
 * or else by a leaf, while a block's counts cover the segs held in it and below it. A whole
 * subtree can thus be settled by testing its box against a line. Blocks given back go on a free
 * list that is used before the arena grows.
 */
#include "bsp/seg_blocks.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "bsp/seg_geometry.h"

namespace {

// A block no more than this wide and high keeps every seg filed into it.
constexpr int LEAF_SIZE = 256;
// The box is widened by this before the side test, so a block that merely
// touches a candidate line is never settled wholesale.
constexpr double SIDE_MARGIN = 6;

void CountSeg(SegBlock *block, const Seg *seg) {
  if (seg->linedef)
    block->real_count++;
  else
    block->mini_count++;
}

// Replaces whatever children[which] held, so callers check for an existing child first. Child 0 is
// the lower half and child 1 the upper; both boxes include the line at mid.
SegBlock *MakeChild(BspBuild &bsp, SegBlock *block, int which, bool across_x, int mid) {
  SegBlock *child = TakeBlock(bsp);
  child->parent = block;
  child->x1 = block->x1;
  child->y1 = block->y1;
  child->x2 = block->x2;
  child->y2 = block->y2;
  if (across_x)
    (which == 0 ? child->x2 : child->x1) = mid;
  else
    (which == 0 ? child->y2 : child->y1) = mid;
  block->children[which] = child;
  return child;
}

int CornerSide(const Seg *partition, double x, double y) {
  double d = PerpDistance(partition, x, y);
  if (std::fabs(d) <= LINE_TOLERANCE) return 0;
  return d < 0 ? -1 : +1;
}

}  // namespace

SegBlock *TakeBlock(BspBuild &bsp) {
  BlockPool &pool = bsp.blocks();
  SegBlock *block = pool.free_list;
  if (!block) return &pool.arena.emplace_back();  // value-initialised: all zero
  // Free blocks are chained through children[0], so the link is read before the block is zeroed.
  pool.free_list = block->children[0];
  *block = SegBlock{};
  return block;
}

void FileSegInBlock(BspBuild &bsp, SegBlock *block, Seg *seg) {
  for (;;) {
    int midx = (block->x1 + block->x2) / 2;
    int midy = (block->y1 + block->y2) / 2;
    CountSeg(block, seg);
    int width = block->x2 - block->x1;
    int height = block->y2 - block->y1;
    if (width <= LEAF_SIZE && height <= LEAF_SIZE) {
      HoldSeg(block, seg);
      return;
    }
    bool across_x = width >= height;
    bool s, e;
    if (across_x) {
      s = seg->start_x >= midx;
      e = seg->end_x >= midx;
    } else {
      s = seg->start_y >= midy;
      e = seg->end_y >= midy;
    }
    // An end on the middle counts as upper: with the middle at 512, a seg from 500 to 512 is held
    // here, but one from 512 to 520 goes down.
    if (s != e) {  // crosses the middle
      HoldSeg(block, seg);
      return;
    }
    int which = s ? 1 : 0;
    SegBlock *child = block->children[which];
    if (!child) child = MakeChild(bsp, block, which, across_x, across_x ? midx : midy);
    block = child;
  }
}

SegBlock *ChildBlock(BspBuild &bsp, SegBlock *block, int which) {
  if (SegBlock *child = block->children[which]) return child;
  // Halved as FileSegInBlock halves it.
  bool across_x = block->x2 - block->x1 >= block->y2 - block->y1;
  int mid = across_x ? (block->x1 + block->x2) / 2 : (block->y1 + block->y2) / 2;
  return MakeChild(bsp, block, which, across_x, mid);
}

// Links nothing: seg only decides which count grows, and the caller puts the new piece in the
// list.
void CountSegInChain(SegBlock *block, Seg *seg) {
  for (; block; block = block->parent) CountSeg(block, seg);
}

// The children are visited before children[0] becomes the free-list link. Segs still listed are
// dropped without being told, so they must be moved out first.
void RecycleBlock(BspBuild &bsp, SegBlock *block) {
  block->seg_list = nullptr;
  for (SegBlock *child : block->children)
    if (child) RecycleBlock(bsp, child);
  BlockPool &pool = bsp.blocks();
  block->children[0] = pool.free_list;
  pool.free_list = block;
}

// Gives +1 when the widened box is right of the line, -1 when left, and 0 when undecided.
int BlockSideOfLine(const SegBlock *block, const Seg *partition) {
  double x1 = block->x1 - SIDE_MARGIN;
  double y1 = block->y1 - SIDE_MARGIN;
  double x2 = block->x2 + SIDE_MARGIN;
  double y2 = block->y2 + SIDE_MARGIN;
  int a, b;
  if (partition->delta_x == 0) {
    a = x1 > partition->start_x ? +1 : -1;
    b = x2 > partition->start_x ? +1 : -1;
    if (partition->delta_y < 0) {
      a = -a;
      b = -b;
    }
  } else if (partition->delta_y == 0) {
    a = y1 < partition->start_y ? +1 : -1;
    b = y2 < partition->start_y ? +1 : -1;
    if (partition->delta_x < 0) {
      a = -a;
      b = -b;
    }
  } else if (partition->delta_x * partition->delta_y > 0) {
    // A rising line has the box's upper left and lower right corners farthest to its two sides, so
    // if these agree the whole box does.
    a = CornerSide(partition, x1, y2);
    b = CornerSide(partition, x2, y1);
  } else {
    a = CornerSide(partition, x1, y1);
    b = CornerSide(partition, x2, y2);
  }
  return a == b ? a : 0;
}

// An empty set returns early, since its infinities cannot be converted to int.
BBox SegExtremes::Bounds() const {
  BBox bbox{32767, 32767, -32768, -32768};
  if (min_x > max_x) return bbox;  // no segs
  // Rounding outward commutes with taking extremes: floor and ceiling keep
  // order, so the extremes' floor and ceiling are those of the seg ends.
  bbox.min_x = std::min(bbox.min_x, static_cast<int>(std::floor(min_x)));
  bbox.min_y = std::min(bbox.min_y, static_cast<int>(std::floor(min_y)));
  bbox.max_x = std::max(bbox.max_x, static_cast<int>(std::ceil(max_x)));
  bbox.max_y = std::max(bbox.max_y, static_cast<int>(std::ceil(max_y)));
  return bbox;
}
