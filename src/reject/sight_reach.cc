#include "reject/sight_reach.h"

namespace {

// Which side of the crossing from l to r point p lies on: +1 the side a
// line crossing it enters (its left as seen from l to r), −1 the side it
// comes from, 0 on its line.
int ExitSide(const SightMap &map, int l, int r, int p) {
  const SightPoint &a = map.points[l], &b = map.points[r], &c = map.points[p];
  const int64_t cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  return cross > 0 ? 1 : cross < 0 ? -1 : 0;
}

}  // namespace

// A line crosses x at a point P and w at W. When w lies on one side of x's
// line, W is on that side, so after P exactly when that side is the one the
// line enters (w on x's line is never crossed together with x). Otherwise w
// straddles x's line and x lies on one side of w's (they do not cross): P
// comes before W exactly when it is on the side from which w is crossed.
bool CrossedAfter(const SightMap &map, int xl, int xr, int wl, int wr) {
  const int s1 = ExitSide(map, xl, xr, wl), s2 = ExitSide(map, xl, xr, wr);
  if (s1 >= 0 && s2 >= 0) return s1 + s2 > 0;
  if (s1 <= 0 && s2 <= 0) return false;
  return ExitSide(map, wl, wr, xl) + ExitSide(map, wl, wr, xr) < 0;
}

SightReach::SightReach(const SightMap &map) {
  std::vector<int> mark(map.lines.size(), -1);
  next_start.assign(map.lines.size() + 1, 0);
  for (int index = 0; index < static_cast<int>(map.lines.size()); index++) {
    const SightLine &line = map.lines[index];
    mark[index] = index;
    if (line.portal)
      for (int sector : {line.front, line.back})
        for (int other : map.sector_lines[sector])
          if (mark[other] != index) {
            mark[other] = index;
            next.push_back(other);
          }
    next_start[static_cast<size_t>(index) + 1] = static_cast<int>(next.size());
  }
}
