// Small levels built in code for the BSP tests: vertices, sectors, sidedefs
// and linedefs in a TestLevel's arrays, rooms drawn as loops of walls, and
// loose segs.
//
//   TestHost host;
//   TestLevel test(host);
//   AddLoop({{0, 0}, {0, 64}, {64, 64}, {64, 0}}, AddSector(test));
#ifndef TARVIK_BSP_BSP_FIXTURE_TEST_UTIL_H
#define TARVIK_BSP_BSP_FIXTURE_TEST_UTIL_H

#include <utility>
#include <vector>

#include "blockmap/blockmap.h"
#include "bsp/seg_blocks.h"
#include "bsp/seg_geometry.h"
#include "level/level.h"
#include "test_host.h"
#include "test_level.h"

namespace bsp_test {

struct Point {
  double x, y;
};

inline Vertex *AddVertex(TestLevel &test, double x, double y) {
  Vertex *v = test.level.AllocVertex();
  v->x = x;
  v->y = y;
  v->index = test.level.vertices.count() - 1;
  return v;
}

inline Sector *AddSector(TestLevel &test) {
  Sector *s = test.level.AllocSector();
  s->index = test.level.sectors.count() - 1;
  return s;
}

inline Sidedef *AddSidedef(TestLevel &test, Sector *sector) {
  Sidedef *side = test.level.AllocSidedef();
  side->sector = sector;
  side->index = test.level.sidedefs.count() - 1;
  if (sector) sector->ref_count++;
  return side;
}

// A linedef from a to b with a right sidedef facing `right` (when
// has_right) and a left one facing `left` (when has_left; the line is then
// two-sided).
inline Linedef *AddLine(TestLevel &test, Vertex *a, Vertex *b, Sector *right, Sector *left = nullptr,
                        bool has_right = true, bool has_left = false) {
  Linedef *line = test.level.AllocLinedef();
  line->start_vertex = a;
  line->end_vertex = b;
  if (has_right) line->right_side = AddSidedef(test, right);
  if (left || has_left) {
    line->left_side = AddSidedef(test, left);
    line->is_two_sided = 1;
  }
  line->index = test.level.linedefs.count() - 1;
  a->ref_count++;
  b->ref_count++;
  return line;
}

// A closed loop of one-sided walls through the points in order, each with
// `sector` on its right: list the corners clockwise for a room whose walls
// face inward. Corners become shared vertices.
inline std::vector<Linedef *> AddLoop(TestLevel &test, const std::vector<Point> &corners, Sector *sector) {
  std::vector<Vertex *> vertices;
  for (const Point &p : corners) vertices.push_back(AddVertex(test, p.x, p.y));
  std::vector<Linedef *> lines;
  for (size_t i = 0; i < vertices.size(); i++)
    lines.push_back(AddLine(test, vertices[i], vertices[(i + 1) % vertices.size()], sector));
  return lines;
}

// A loose seg from a to b with its cached values current; a miniseg when
// line is none (its origin is then origin, if given). A linedef without
// ends runs where its first seg runs: a partition divides by its linedef's
// line.
inline Seg *AddSeg(TestLevel &test, Point a, Point b, Linedef *line = nullptr, Linedef *origin = nullptr) {
  Seg *seg = test.bsp.AllocSeg();
  seg->start_vertex = AddVertex(test, a.x, a.y);
  seg->end_vertex = AddVertex(test, b.x, b.y);
  if (line && !line->start_vertex) {
    line->start_vertex = seg->start_vertex;
    line->end_vertex = seg->end_vertex;
  }
  seg->linedef = line;
  seg->origin_linedef = line ? line : origin;
  seg->out_index = -1;
  RecalcSeg(seg);
  return seg;
}

inline void SetGrid(TestLevel &test, int origin_x, int origin_y, int columns, int rows) {
  BlockGrid &grid = test.grid;
  grid.origin_x = origin_x;
  grid.origin_y = origin_y;
  grid.columns = columns;
  grid.rows = rows;
}

// A top block with the given box, for filing loose segs.
inline SegBlock *AddTopBlock(TestLevel &test, int x1, int y1, int x2, int y2) {
  SegBlock *block = TakeBlock(test.bsp);
  block->x1 = x1;
  block->y1 = y1;
  block->x2 = x2;
  block->y2 = y2;
  return block;
}

// The segs of a block tree in candidate order: the block's own list, then
// the subtree of children[0], then that of children[1].
inline void CollectInOrder(const SegBlock *block, std::vector<Seg *> *segs) {
  for (Seg *seg = block->seg_list; seg; seg = seg->next_seg) segs->push_back(seg);
  for (const SegBlock *child : block->children)
    if (child) CollectInOrder(child, segs);
}

inline std::vector<Seg *> SegsInOrder(const SegBlock *block) {
  std::vector<Seg *> segs;
  CollectInOrder(block, &segs);
  return segs;
}

// The bounds of every seg end in a block tree, walked: what the division's
// carried extremes must equal.
inline void SegBlockBounds(const SegBlock *block, BBox *bbox) {
  SegExtremes extremes;
  std::vector<const SegBlock *> waiting{block};
  while (!waiting.empty()) {
    const SegBlock *b = waiting.back();
    waiting.pop_back();
    for (const Seg *seg = b->seg_list; seg; seg = seg->next_seg) extremes.Grow(seg);
    for (const SegBlock *child : b->children)
      if (child) waiting.push_back(child);
  }
  *bbox = extremes.Bounds();
}

}  // namespace bsp_test

#endif
