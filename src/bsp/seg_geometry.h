// The cached line values of a seg and the distances from its line.
#ifndef TARVIK_BSP_SEG_GEOMETRY_H
#define TARVIK_BSP_SEG_GEOMETRY_H

#include "bsp/bsp_records.h"

double AngleOf(double dx, double dy);
void RecalcSeg(Seg *seg);
// The cached line values of a seg from these ends, all but the angle.
void SetSegLine(Seg *seg, double start_x, double start_y, double end_x, double end_y);

// PerpDistance times the seg's length: the same sum, before dividing.
inline double PerpNumerator(const Seg *seg, double x, double y) {
  return x * seg->delta_y - y * seg->delta_x + seg->cross_offset;
}

// Signed distance of (x, y) from the seg's infinite line: positive on the
// right, negative on the left.
inline double PerpDistance(const Seg *seg, double x, double y) {
  return PerpNumerator(seg, x, y) / seg->p_length;
}

// Distance of the projection of (x, y) from the seg's start, along the seg.
inline double AlongDistance(const Seg *seg, double x, double y) {
  return (x * seg->delta_x + y * seg->delta_y + seg->along_offset) / seg->p_length;
}

#endif
