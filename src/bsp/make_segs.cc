#include "bsp/make_segs.h"

#include <cmath>

#include "blockmap/blockmap.h"
#include "bsp/seg_blocks.h"
#include "bsp/seg_geometry.h"
#include "base/report.h"
#include "base/text.h"
#include "level/level.h"

namespace {

// Linedefs this long may trouble the game's own line arithmetic.
constexpr double VERY_LONG = 30000;
// Lines shorter than this along both axes cannot reach VERY_LONG.
constexpr double WORTH_MEASURING = 10000;

SegBlock *RootBlock() {
  const BlockGrid &grid = CurrentGrid();
  SegBlock *root = TakeBlock();
  root->x1 = grid.origin_x;
  root->y1 = grid.origin_y;
  root->x2 = grid.origin_x + 128 * NextPowerOfTwo(grid.columns);
  root->y2 = grid.origin_y + 128 * NextPowerOfTwo(grid.rows);
  return root;
}

void CheckLength(const Linedef *line) {
  double dx = line->start_vertex->x - line->end_vertex->x;
  double dy = line->start_vertex->y - line->end_vertex->y;
  if (std::fabs(dx) < WORTH_MEASURING && std::fabs(dy) < WORTH_MEASURING) return;
  if (std::sqrt(dx * dx + dy * dy) >= VERY_LONG)
    ShowWarning("Linedef #%d is VERY long, it may cause problems\n", line->index);
}

// One seg along the given side of the line (0 right, 1 left), filed in root.
Seg *MakeSideSeg(SegBlock *root, Linedef *line, const Sidedef *sidedef, int side) {
  Seg *seg = AllocSeg();
  if (!sidedef->sector) ShowWarning("Bad sidedef on linedef #%d (Z_CheckHeap error)\n", line->index);
  seg->start_vertex = side == 0 ? line->start_vertex : line->end_vertex;
  seg->end_vertex = side == 0 ? line->end_vertex : line->start_vertex;
  seg->linedef = line;
  seg->side = side;
  seg->sector = sidedef->sector;
  seg->origin_linedef = line;
  seg->out_index = -1;
  RecalcSeg(seg);
  FileSegInBlock(root, seg);
  return seg;
}

void MakeLineSegs(SegBlock *root, Linedef *line) {
  CheckLength(line);
  Seg *right = nullptr;
  if (line->right_side)
    right = MakeSideSeg(root, line, line->right_side, 0);
  else
    ShowWarning("Linedef #%d has no right sidedef!\n", line->index);

  if (line->left_side) {
    Seg *left = MakeSideSeg(root, line, line->left_side, 1);
    if (right) {
      right->twin = left;
      left->twin = right;
    }
  } else if (line->is_two_sided) {
    ShowWarning("Linedef #%d is 2s but has no left sidedef\n", line->index);
    line->is_two_sided = 0;
  }
}

}  // namespace

SegBlock *MakeSegs() {
  ShowMessage("Creating Segs...\n");
  SegBlock *root = RootBlock();
  Tick();
  const RecordArray<Linedef> &linedefs = CurrentLevel().linedefs;
  for (int n = 0; n < linedefs.count(); n++) {
    Linedef *line = LinedefAt(n);
    if (line->is_zero_length) continue;
    MakeLineSegs(root, line);
  }
  return root;
}
