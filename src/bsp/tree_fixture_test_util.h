// Small rooms built in code for the division and node tree tests: vertices,
// sectors and walls in the level arrays, their segs filed in a root block.
#ifndef TARVIK_BSP_TREE_FIXTURE_TEST_UTIL_H
#define TARVIK_BSP_TREE_FIXTURE_TEST_UTIL_H

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bsp/bsp_records.h"
#include "bsp/seg_blocks.h"
#include "bsp/seg_division.h"
#include "bsp/seg_geometry.h"
#include "bsp/vertex_tips.h"
#include "level/level.h"
#include "test_host.h"
#include "test_level.h"

class TreeFixture : public ::testing::Test {
 protected:
  TreeFixture() {
    host.info.show_minor_warnings = 1;
    StartAgain();
  }

  // A fresh level making both node forms, as the next test would get it:
  // for tests that run each case on a level of its own.
  void StartAgain() {
    level_ = std::make_unique<TestLevel>(host);
    level_->level.make_normal_nodes = 1;
    level_->level.make_gl_nodes = 1;
    root = nullptr;
  }

  TestLevel &test() { return *level_; }

  Sector *NewSector() {
    Sector *sector = test().level.AllocSector();
    sector->index = test().level.sectors.count() - 1;
    return sector;
  }

  // The map vertex at (x, y), shared by every wall that meets there.
  Vertex *VertexAtPoint(double x, double y) {
    for (Vertex *v : test().level.vertices)
      if (v->x == x && v->y == y) return v;
    Vertex *v = test().level.AllocVertex();
    v->x = x;
    v->y = y;
    v->index = test().level.normal_vertex_count++;
    return v;
  }

  Sidedef *NewSide(Sector *sector) {
    if (!sector) return nullptr;
    Sidedef *side = test().level.AllocSidedef();
    side->sector = sector;
    return side;
  }

  Linedef *Wall(double x1, double y1, double x2, double y2, Sector *right,
                Sector *left = nullptr) {
    Linedef *line = test().level.AllocLinedef();
    line->start_vertex = VertexAtPoint(x1, y1);
    line->end_vertex = VertexAtPoint(x2, y2);
    line->right_side = NewSide(right);
    line->left_side = NewSide(left);
    line->is_two_sided = left != nullptr;
    line->index = test().level.linedefs.count() - 1;
    return line;
  }

  // A seg along one side of a line, with its cached values, in no block.
  Seg *SideSeg(Linedef *line, int side) {
    Seg *seg = test().bsp.AllocSeg();
    seg->start_vertex = side == 0 ? line->start_vertex : line->end_vertex;
    seg->end_vertex = side == 0 ? line->end_vertex : line->start_vertex;
    seg->linedef = line;
    seg->origin_linedef = line;
    seg->side = side;
    Sidedef *sidedef = side == 0 ? line->right_side : line->left_side;
    seg->sector = sidedef ? sidedef->sector : nullptr;
    seg->out_index = -1;
    RecalcSeg(seg);
    return seg;
  }

  // Tips for every wall, and one seg per wall side filed in a new root
  // block; returns the right-side segs in wall order.
  std::vector<Seg *> FileAllSegs(int x1, int y1, int x2, int y2) {
    BuildVertexTips(test().bsp);
    root = TakeBlock(test().bsp);
    root->x1 = x1;
    root->y1 = y1;
    root->x2 = x2;
    root->y2 = y2;
    std::vector<Seg *> right_segs;
    for (Linedef *line : test().level.linedefs) {
      Seg *right = SideSeg(line, 0);
      FileSegInBlock(test().bsp, root, right);
      right_segs.push_back(right);
      if (line->left_side) {
        Seg *left = SideSeg(line, 1);
        right->twin = left;
        left->twin = right;
        FileSegInBlock(test().bsp, root, left);
      }
    }
    return right_segs;
  }

  SegBlock *BlockLike(const SegBlock *box) {
    SegBlock *block = TakeBlock(test().bsp);
    block->x1 = box->x1;
    block->y1 = box->y1;
    block->x2 = box->x2;
    block->y2 = box->y2;
    return block;
  }

  static void CollectSegs(const SegBlock *block, std::vector<Seg *> *out) {
    for (Seg *seg = block->seg_list; seg; seg = seg->next_seg) out->push_back(seg);
    for (const SegBlock *child : block->children)
      if (child) CollectSegs(child, out);
  }

  static std::vector<Seg *> SegsOf(const SegBlock *block) {
    std::vector<Seg *> segs;
    CollectSegs(block, &segs);
    return segs;
  }

  static std::vector<Seg *> SegsOf(const Subsector *sub) {
    std::vector<Seg *> segs;
    for (Seg *seg = sub->seg_list; seg; seg = seg->next_seg) segs.push_back(seg);
    return segs;
  }

  static bool Near(const Vertex *v, double x, double y) {
    return std::fabs(v->x - x) < 1e-9 && std::fabs(v->y - y) < 1e-9;
  }

  // True when every seg ends where another one of the set starts and every
  // start is used once: the segs enclose their region without a gap.
  static bool IsClosed(const std::vector<Seg *> &segs) {
    std::vector<bool> used(segs.size(), false);
    for (const Seg *seg : segs) {
      bool found = false;
      for (size_t i = 0; i < segs.size() && !found; i++) {
        if (!used[i] && Near(segs[i]->start_vertex, seg->end_vertex->x, seg->end_vertex->y)) {
          used[i] = true;
          found = true;
        }
      }
      if (!found) return false;
    }
    return !segs.empty();
  }

  static int CountMinisegs(const std::vector<Seg *> &segs) {
    int n = 0;
    for (const Seg *seg : segs)
      if (!seg->linedef) n++;
    return n;
  }

  TestHost host;
  SegBlock *root = nullptr;

 private:
  std::unique_ptr<TestLevel> level_;
};

#endif
