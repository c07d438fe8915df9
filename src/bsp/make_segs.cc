#include "bsp/make_segs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bsp/covering_segs.h"
#include "bsp/partition_line.h"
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

SegBlock *RootBlock(BspBuild &bsp, const BBox &area) {
  SegBlock *root = TakeBlock(bsp);
  root->x1 = area.min_x;
  root->y1 = area.min_y;
  root->x2 = area.max_x;
  root->y2 = area.max_y;
  return root;
}

void CheckLength(BspBuild &bsp, const Linedef *line) {
  double dx = line->start_vertex->x - line->end_vertex->x;
  double dy = line->start_vertex->y - line->end_vertex->y;
  if (std::fabs(dx) < WORTH_MEASURING && std::fabs(dy) < WORTH_MEASURING) return;
  if (std::sqrt(dx * dx + dy * dy) >= VERY_LONG)
    bsp.report().Warning("Linedef #%d is VERY long, it may cause problems\n", line->index);
}

// What the seg of the given side of the line divides.
CoveringSegs::Sides SidesOf(const Linedef *line, int side) {
  const Sidedef *front = side == 0 ? line->right_side : line->left_side;
  const Sidedef *back = side == 0 ? line->left_side : line->right_side;
  return {front ? front->sector : nullptr, back ? back->sector : nullptr, line->is_two_sided != 0};
}

// The stretch of the seg of the given side of the line.
CoveringSegs::Stretch StretchOf(const Linedef *line, int side) {
  return side == 0 ? CoveringSegs::StretchOf(line->start_vertex, line->end_vertex)
                   : CoveringSegs::StretchOf(line->end_vertex, line->start_vertex);
}

// Whether the side's seg would lie on a seg made before that runs the same
// way over its whole stretch between the same sectors (a linedef drawn
// twice, either way round, or over part of another): then it is not made,
// and a minor warning names both linedefs. A linedef with a special keeps
// its segs: a scrolling wall or a polyobject's line is found by the game
// through its segs.
bool LiesOnAnEarlierSeg(BspBuild &bsp, const CoveringSegs &made, const Linedef *line, int side,
                        const CoveringSegs::Stretch &stretch) {
  if (line->line_type != 0) return false;
  const Seg *earlier = made.Covering(stretch, SidesOf(line, side));
  if (!earlier) return false;
  bsp.report().MinorWarning("Linedef #%d lies on linedef #%d: its %s side makes no seg\n", line->index,
                            earlier->linedef->index, side == 0 ? "right" : "left");
  return true;
}

// One seg along the given side of the line (0 right, 1 left), filed in root.
Seg *MakeSideSeg(BspBuild &bsp, SegBlock *root, Linedef *line, size_t number, const Sidedef *sidedef,
                 int side) {
  Seg *seg = bsp.AllocSeg();
  if (!sidedef->sector) bsp.report().Warning("Bad sidedef on linedef #%d (Z_CheckHeap error)\n", line->index);
  seg->start_vertex = side == 0 ? line->start_vertex : line->end_vertex;
  seg->end_vertex = side == 0 ? line->end_vertex : line->start_vertex;
  seg->linedef = line;
  seg->side = side;
  seg->sector = sidedef->sector;
  seg->origin_linedef = line;
  seg->out_index = -1;
  RecalcSeg(seg);
  DividingLine &dividing = bsp.dividing_lines()[2 * number + static_cast<size_t>(side)];
  dividing = LineOfPartition(seg);
  seg->dividing = &dividing;
  FileSegInBlock(bsp, root, seg);
  return seg;
}

void MakeLineSegs(BspBuild &bsp, SegBlock *root, CoveringSegs &made, Linedef *line, size_t number) {
  CheckLength(bsp, line);
  Seg *right = nullptr;
  if (line->right_side) {
    const CoveringSegs::Stretch stretch = StretchOf(line, 0);
    if (!LiesOnAnEarlierSeg(bsp, made, line, 0, stretch)) {
      right = MakeSideSeg(bsp, root, line, number, line->right_side, 0);
      made.Remember(stretch, right, SidesOf(line, 0));
    }
  } else {
    bsp.report().Warning("Linedef #%d has no right sidedef!\n", line->index);
  }

  if (line->left_side) {
    const CoveringSegs::Stretch stretch = StretchOf(line, 1);
    if (LiesOnAnEarlierSeg(bsp, made, line, 1, stretch)) return;
    Seg *left = MakeSideSeg(bsp, root, line, number, line->left_side, 1);
    made.Remember(stretch, left, SidesOf(line, 1));
    if (right) {
      right->twin = left;
      left->twin = right;
    }
  } else if (line->is_two_sided) {
    bsp.report().Warning("Linedef #%d is 2s but has no left sidedef\n", line->index);
    line->is_two_sided = 0;
  }
}

}  // namespace

SegBlock *MakeSegs(BspBuild &bsp, const BBox &area) {
  bsp.report().Message("Creating Segs...\n");
  SegBlock *root = RootBlock(bsp, area);
  bsp.progress().Tick();
  const RecordArray<Linedef> &linedefs = bsp.level().linedefs;
  // Sized once: segs point into it.
  bsp.dividing_lines().assign(2 * static_cast<size_t>(linedefs.count()), DividingLine{});
  CoveringSegs made(static_cast<size_t>(linedefs.count()));
  for (int n = 0; n < linedefs.count(); n++) {
    Linedef *line = bsp.level().LinedefAt(n);
    if (line->is_zero_length) continue;
    MakeLineSegs(bsp, root, made, line, static_cast<size_t>(n));
  }
  NumberSameLines(bsp.dividing_lines());
  return root;
}

namespace {

// A line's values scaled by the power of two that brings its longer delta
// into [1, 2), with the sign that makes the first non-zero delta positive:
// a line, its reverse and its deltas times a power of two share a key.
struct LineKey {
  double dx, dy, cross, length;
  bool operator==(const LineKey &) const = default;
};

LineKey KeyOf(const DividingLine &line) {
  const int scale = -std::ilogb(std::max(std::fabs(line.delta_x), std::fabs(line.delta_y)));
  const double sign = line.delta_x < 0 || (line.delta_x == 0 && line.delta_y < 0) ? -1 : 1;
  // + 0.0 makes -0 and +0 one key.
  return {std::ldexp(sign * line.delta_x, scale) + 0.0, std::ldexp(sign * line.delta_y, scale) + 0.0,
          std::ldexp(sign * line.cross_offset, scale) + 0.0, std::ldexp(line.p_length, scale)};
}

uint64_t HashOf(const LineKey &key) {
  uint64_t h = 0x9E3779B97F4A7C15u;
  for (double v : {key.dx, key.dy, key.cross, key.length}) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    h = (h ^ bits) * 0xBF58476D1CE4E5B9u;
    h ^= h >> 29;
  }
  return h;
}

}  // namespace

// Scaling by a power of two and negating are exact, so every distance the
// scan works out from lines of one key is the same number. The first line
// of each key is found in one open-addressed table of line numbers.
void NumberSameLines(std::vector<DividingLine> &lines) {
  size_t size = 16;
  while (size < 2 * lines.size()) size *= 2;
  std::vector<LineKey> keys(lines.size());
  std::vector<int> first(size, -1);
  for (size_t i = 0; i < lines.size(); i++) {
    DividingLine &line = lines[i];
    if (line.delta_x == 0 && line.delta_y == 0) continue;  // a zero-length linedef's: no seg
    keys[i] = KeyOf(line);
    size_t slot = static_cast<size_t>(HashOf(keys[i])) & (size - 1);
    while (first[slot] >= 0 && !(keys[static_cast<size_t>(first[slot])] == keys[i]))
      slot = (slot + 1) & (size - 1);
    if (first[slot] < 0) first[slot] = static_cast<int>(i);
    line.same_line = first[slot];
  }
}
