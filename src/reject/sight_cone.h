// A convex set of oriented lines, kept exactly in whole numbers.
//
// An oriented line is (A, B, C): a point P lies left of it when
// A·Px + B·Py + C > 0 (the line running along (B, −A)). "P left" is then a
// linear condition on the line, with normal (Px, Py, 1); "P right" has the
// normal negated. The lines that cross a linedef with one end left and the
// other right, several linedefs at once, are the cone where all those
// conditions hold: convex, and kept here as a polygon on the sphere of
// directions of (A, B, C), its corners the lines through two linedef ends.
//
// Every corner is the cross product of two normals of map points (or of one
// map point and a point one linedef length from it), so its size never
// grows with the number of clips: for points within ±2^15 a corner fits in
// (2^18, 2^18, 2^34) and its product with a normal in 2^36. The cone's
// interior is what counts (lines in general position); a clip that leaves
// no corner strictly inside the new condition leaves no interior.
#ifndef TARVIK_REJECT_SIGHT_CONE_H
#define TARVIK_REJECT_SIGHT_CONE_H

#include <cstdint>
#include <vector>

#include "reject/sight_map.h"

// The condition "point left of the line" (sign +1) or "right" (−1).
struct SightNormal {
  int64_t x, y, z;
};

inline SightNormal LeftOf(const SightPoint &p) { return {p.x, p.y, 1}; }
inline SightNormal RightOf(const SightPoint &p) { return {-p.x, -p.y, -1}; }

class SightCone {
 public:
  SightCone() = default;
  // Copies take the corners only, not the clipping's room.
  SightCone(const SightCone &other) : corners_(other.corners_) {}
  SightCone &operator=(const SightCone &other) {
    corners_.assign(other.corners_.begin(), other.corners_.end());
    return *this;
  }

  // The lines that cross the linedef from `left` to `right` with `left` on
  // their left and `right` on their right.
  void Across(const SightPoint &left, const SightPoint &right);

  // Keeps the lines meeting the condition; false when no interior is left
  // (the cone is then not to be used).
  bool Clip(const SightNormal &n);

  // +1 when no line of the cone has the point on its right, −1 when none has
  // it on its left, 0 when the cone has lines on both sides of it.
  int SideOf(const SightPoint &p) const;
  // Whether some line of the cone has a on one side and b on the other.
  bool Splits(const SightPoint &a, const SightPoint &b) const;

 private:
  struct Corner {
    int64_t x, y, z;
    SightNormal edge;  // the condition held along the edge to the next corner
  };
  std::vector<Corner> corners_;
  std::vector<Corner> scratch_;
};

#endif
