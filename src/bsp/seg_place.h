// Where a seg lies against a partition line: on it, on its right, on its
// left, or across it. The partition search counts a seg on the side this
// gives, and the division files it there: both ask this one place, so a seg
// scored on one side can never be filed on the other.
#ifndef TARVIK_BSP_SEG_PLACE_H
#define TARVIK_BSP_SEG_PLACE_H

#include <cmath>

#include "bsp/bsp_records.h"

// Segs ending closer than this to a partition line are near it, and cost
// more the closer they come.
constexpr double NEAR_DISTANCE = 4.0;

enum class SegPlace {
  On,        // both ends within LINE_TOLERANCE of the line
  Right,     // no end further left than LINE_TOLERANCE
  Left,      // no end further right than LINE_TOLERANCE
  Across,    // one end beyond the tolerance on each side
  Undecided  // FarPlace only: the distances themselves decide
};

// The place of a seg from the two distance numerators of its ends (distance
// x the line's length), when both ends are at least `far` (NEAR_DISTANCE x
// length, exact: a power of two times the length) from the line: then the
// distances are at least NEAR_DISTANCE (division is monotone), which
// settles the place without dividing. Undecided otherwise.
inline SegPlace FarPlace(double na, double nb, double far) {
  if (na >= far && nb >= far) return SegPlace::Right;
  if (na <= -far && nb <= -far) return SegPlace::Left;
  if ((na >= far && nb <= -far) || (na <= -far && nb >= far)) return SegPlace::Across;
  return SegPlace::Undecided;
}

// The place of a seg from the distances of its ends (positive on the
// right).
inline SegPlace PlaceOf(double a, double b) {
  constexpr double e = LINE_TOLERANCE;
  if (std::fabs(a) <= e && std::fabs(b) <= e) return SegPlace::On;
  if (a > -e && b > -e) return SegPlace::Right;
  if (a < e && b < e) return SegPlace::Left;
  return SegPlace::Across;
}

#endif
