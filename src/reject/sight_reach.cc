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

SightReach::SightReach(const SightMap &map) : number_(map.lines.size(), -1) {
  for (size_t i = 0; i < map.lines.size(); i++)
    if (map.lines[i].portal) {
      number_[i] = static_cast<int>(lines_.size());
      lines_.push_back(static_cast<int>(i));
    }
  std::vector<int> mark(map.lines.size(), -1);
  next_start_.push_back(0);
  for (int directed = 0; directed < DirectedCount(); directed++) {
    const int index = Line(directed);
    const SightLine &portal = map.lines[index];
    const int left = directed % 2 == 0 ? portal.a : portal.b, right = directed % 2 == 0 ? portal.b : portal.a;
    mark[index] = directed;
    for (int sector : {portal.front, portal.back})
      for (int other : map.sector_lines[sector]) {
        if (mark[other] == directed) continue;
        mark[other] = directed;
        const SightLine &w = map.lines[other];
        const bool ab = CrossedAfter(map, left, right, w.a, w.b), ba = CrossedAfter(map, left, right, w.b, w.a);
        if (ab || ba) next_.push_back({other, ab, ba});
      }
    next_start_.push_back(next_.size());
  }
}
