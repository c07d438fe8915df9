#include "bsp/partition_line.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numeric>

#include "bsp/seg_geometry.h"

namespace {

// Node lines whose delta is this long get their deltas halved when written.
constexpr double LONG_PARTITION_LENGTH = 30000;

// The largest delta a 16-bit field holds.
constexpr int64_t FIELD_LIMIT = 32767;

bool IsWhole(double value) { return std::trunc(value) == value; }

bool Fits(int64_t dx, int64_t dy) { return std::llabs(dx) <= FIELD_LIMIT && std::llabs(dy) <= FIELD_LIMIT; }

// A direction no 16-bit field holds, even reduced: the nearest one that
// fits, scaled down and truncated toward zero.
void ScaleToFit(int64_t *dx, int64_t *dy) {
  const int64_t largest = std::max(std::llabs(*dx), std::llabs(*dy));
  *dx = *dx * FIELD_LIMIT / largest;
  *dy = *dy * FIELD_LIMIT / largest;
}

// Whole-number lines: the delta as written, reduced to fit (and, for a
// line long enough to be halved, so that halving keeps it).
void FitWholeDelta(DividingLine *line) {
  int64_t dx = static_cast<int64_t>(line->delta_x);
  int64_t dy = static_cast<int64_t>(line->delta_y);
  // Whole deltas: the sum of squares is exact, its root correctly rounded.
  auto long_enough = [&] {
    return std::sqrt(double(dx) * double(dx) + double(dy) * double(dy)) >= LONG_PARTITION_LENGTH;
  };
  if (!Fits(dx, dy) || long_enough()) {
    const int64_t divisor = std::gcd(dx, dy);
    if (divisor > 1) {
      dx /= divisor;
      dy /= divisor;
    }
  }
  if (!Fits(dx, dy)) {
    ScaleToFit(&dx, &dy);
    line->moved = true;
  }
  line->long_partition = long_enough();
  if (line->long_partition && dx != 0 && dy != 0 && ((dx & 1) || (dy & 1))) {
    // The writers halve the deltas: divide by the halved direction, so that
    // the tree agrees with what is written.
    dx = dx / 2 * 2;
    dy = dy / 2 * 2;
    line->moved = true;
  }
  line->delta_x = static_cast<double>(dx);
  line->delta_y = static_cast<double>(dy);
}

}  // namespace

DividingLine LineOfPartition(const Seg *seg) {
  if (seg->dividing) return *seg->dividing;
  DividingLine line{};
  line.start_x = seg->start_x;
  line.start_y = seg->start_y;
  line.delta_x = seg->delta_x;
  line.delta_y = seg->delta_y;
  if (const Linedef *linedef = seg->linedef) {
    const Vertex *from = seg->side == 0 ? linedef->start_vertex : linedef->end_vertex;
    const Vertex *to = seg->side == 0 ? linedef->end_vertex : linedef->start_vertex;
    line.start_x = from->x;
    line.start_y = from->y;
    line.delta_x = to->x - from->x;
    line.delta_y = to->y - from->y;
  }
  line.fractional = !IsWhole(line.start_x) || !IsWhole(line.start_y) || !IsWhole(line.start_x + line.delta_x) ||
                    !IsWhole(line.start_y + line.delta_y);
  if (line.fractional)
    line.long_partition = std::sqrt(line.delta_x * line.delta_x + line.delta_y * line.delta_y) >= LONG_PARTITION_LENGTH;
  else
    FitWholeDelta(&line);
  Seg measured{};
  SetSegLine(&measured, line.start_x, line.start_y, line.start_x + line.delta_x, line.start_y + line.delta_y);
  line.p_length = measured.p_length;
  line.along_offset = measured.along_offset;
  line.cross_offset = measured.cross_offset;
  return line;
}

Seg DividingSeg(const Seg *partition) {
  // Only real segs are partitions; a seg of no linedef divides by its own
  // line.
  if (!partition->linedef) return *partition;
  const DividingLine line = LineOfPartition(partition);
  Seg dividing = *partition;
  dividing.next_seg = nullptr;
  dividing.owner_block = nullptr;
  dividing.twin = nullptr;
  dividing.start_vertex = dividing.end_vertex = nullptr;
  dividing.start_x = line.start_x;
  dividing.start_y = line.start_y;
  dividing.delta_x = line.delta_x;
  dividing.delta_y = line.delta_y;
  dividing.end_x = line.start_x + line.delta_x;
  dividing.end_y = line.start_y + line.delta_y;
  dividing.p_length = line.p_length;
  dividing.along_offset = line.along_offset;
  dividing.cross_offset = line.cross_offset;
  return dividing;
}
