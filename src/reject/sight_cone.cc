#include "reject/sight_cone.h"

namespace {

struct Vec {
  int64_t x, y, z;
};

Vec CrossOf(const Vec &a, const Vec &b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec AsVec(const SightNormal &n) { return {n.x, n.y, n.z}; }
int64_t Dot(const SightNormal &n, int64_t x, int64_t y, int64_t z) { return n.x * x + n.y * y + n.z * z; }

}  // namespace

// The two half-planes make a wedge whose two edges (the lines turning about
// `left`, then about `right`) each run half a turn between the two
// orientations V and −V of the linedef's own line; a corner in the middle
// of each edge keeps every edge under half a turn, which the clipping needs
// to tell which of two opposite crossings lies on an edge.
void SightCone::Across(const SightPoint &left, const SightPoint &right) {
  const SightNormal n1 = LeftOf(left), n2 = RightOf(right);
  const Vec v = CrossOf(AsVec(n1), AsVec(n2));
  // Lines through `left` square to the linedef, and through `right`.
  const int64_t px = -(right.y - left.y), py = right.x - left.x;
  Vec m1 = CrossOf(AsVec(LeftOf(left)), AsVec(LeftOf({left.x + px, left.y + py})));
  if (Dot(n2, m1.x, m1.y, m1.z) < 0) m1 = {-m1.x, -m1.y, -m1.z};
  Vec m2 = CrossOf(AsVec(LeftOf(right)), AsVec(LeftOf({right.x + px, right.y + py})));
  if (Dot(n1, m2.x, m2.y, m2.z) < 0) m2 = {-m2.x, -m2.y, -m2.z};
  corners_.clear();
  corners_.push_back({-v.x, -v.y, -v.z, n1});
  corners_.push_back({m1.x, m1.y, m1.z, n1});
  corners_.push_back({v.x, v.y, v.z, n2});
  corners_.push_back({m2.x, m2.y, m2.z, n2});
}

bool SightCone::Clip(const SightNormal &c) {
  scratch_.clear();
  bool inside = false;
  const size_t count = corners_.size();
  for (size_t i = 0; i < count; i++) {
    const Corner &v = corners_[i], &w = corners_[i + 1 == count ? 0 : i + 1];
    const int64_t sv = Dot(c, v.x, v.y, v.z), sw = Dot(c, w.x, w.y, w.z);
    if (sv > 0) inside = true;
    if (sv >= 0) scratch_.push_back({v.x, v.y, v.z, sv == 0 && sw < 0 ? c : v.edge});
    if ((sv > 0 && sw < 0) || (sv < 0 && sw > 0)) {
      // Where the edge meets the condition's circle: one of ±(edge × c), the
      // one that lies ahead of v along the edge (under half a turn).
      Vec x = CrossOf(AsVec(v.edge), AsVec(c));
      const Vec vx = CrossOf({v.x, v.y, v.z}, x);
      const __int128 ahead = static_cast<__int128>(vx.x) * v.edge.x + static_cast<__int128>(vx.y) * v.edge.y +
                             static_cast<__int128>(vx.z) * v.edge.z;
      if (ahead < 0) x = {-x.x, -x.y, -x.z};
      scratch_.push_back({x.x, x.y, x.z, sv > 0 ? c : v.edge});
    }
  }
  corners_.swap(scratch_);
  return inside;
}

int SightCone::SideOf(const SightPoint &p) const {
  const SightNormal n = LeftOf(p);
  bool left = false, right = false;
  for (const Corner &v : corners_) {
    const int64_t s = Dot(n, v.x, v.y, v.z);
    left |= s > 0;
    right |= s < 0;
  }
  return left == right ? 0 : left ? 1 : -1;
}

bool SightCone::Splits(const SightPoint &a, const SightPoint &b) const {
  const SightNormal na = LeftOf(a), nb = LeftOf(b);
  // Both ends on the left of every corner's line (on it at most), or both
  // on the right, leave no line of the interior between them.
  bool not_left = false, not_right = false;
  for (const Corner &v : corners_) {
    const int64_t sa = Dot(na, v.x, v.y, v.z), sb = Dot(nb, v.x, v.y, v.z);
    not_left |= sa < 0 || sb < 0;
    not_right |= sa > 0 || sb > 0;
    if (not_left && not_right) return true;
  }
  return false;
}
