#include "bsp/seg_geometry.h"

#include <cmath>

#include "base/exact_atan2.h"
#include "base/report.h"

namespace {
constexpr double PI = 3.141592653589793;
}  // namespace

// The angle goes into the output (SEGS angles, the order of vertex tips and
// of a subsector's segs), so it comes from our own correctly rounded atan2:
// the C library's differs between libraries in the last bit.
double AngleOf(double dx, double dy) {
  if (dx == 0) return dy > 0 ? 90 : 270;
  double a = ExactAtan2(dy, dx) * 180 / PI;
  if (a < 0) a += 360;
  return a;
}

void SetSegLine(Seg *seg, double start_x, double start_y, double end_x, double end_y) {
  seg->start_x = start_x;
  seg->start_y = start_y;
  seg->end_x = end_x;
  seg->end_y = end_y;
  seg->delta_x = seg->end_x - seg->start_x;
  seg->delta_y = seg->end_y - seg->start_y;
  seg->p_length = std::sqrt(seg->delta_x * seg->delta_x + seg->delta_y * seg->delta_y);
  if (seg->p_length <= 0)
    FailInternal("Seg at (%1.1f,%1.1f) has zero p_length.", start_x, start_y);
  seg->cross_offset = seg->start_y * seg->delta_x - seg->start_x * seg->delta_y;
  seg->along_offset = -(seg->start_x * seg->delta_x) - seg->start_y * seg->delta_y;
}

void RecalcSeg(Seg *seg) {
  SetSegLine(seg, seg->start_vertex->x, seg->start_vertex->y, seg->end_vertex->x, seg->end_vertex->y);
  seg->angle = AngleOf(seg->delta_x, seg->delta_y);
  seg->moved_since_filed = true;
}
