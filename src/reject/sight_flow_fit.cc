#include "reject/sight_flow_fit.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int64_t kLimit = int64_t{1} << 15;

int Side(const SightPoint &a, const SightPoint &b, const SightPoint &c) {
  const int64_t cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  return cross > 0 ? 1 : cross < 0 ? -1 : 0;
}

// Whether two linedefs share more than a point or cross inside both.
bool Clash(const SightMap &map, int i, int j) {
  const SightPoint &a = map.points[map.lines[i].a], &b = map.points[map.lines[i].b];
  const SightPoint &c = map.points[map.lines[j].a], &d = map.points[map.lines[j].b];
  const int s1 = Side(a, b, c), s2 = Side(a, b, d);
  if (s1 == 0 && s2 == 0) {
    // On one line: overlapping when the spans along it share more than a point.
    const int64_t dx = b.x - a.x, dy = b.y - a.y;
    auto along = [&](const SightPoint &p) { return (p.x - a.x) * dx + (p.y - a.y) * dy; };
    const int64_t lo = std::min(along(c), along(d)), hi = std::max(along(c), along(d));
    return lo < dx * dx + dy * dy && hi > 0;
  }
  if (s1 * s2 >= 0) return false;
  const int t1 = Side(c, d, a), t2 = Side(c, d, b);
  return t1 * t2 < 0;
}

}  // namespace

bool FlowFits(const SightMap &map) {
  for (const SightPoint &p : map.points)
    if (p.x < -kLimit || p.x > kLimit || p.y < -kLimit || p.y > kLimit) return false;
  // Linedefs that cross or overlap share a grid cell.
  for (size_t cell = 0; cell + 1 < map.cell_start.size(); cell++)
    for (int k = map.cell_start[cell]; k < map.cell_start[cell + 1]; k++)
      for (int m = k + 1; m < map.cell_start[cell + 1]; m++)
        if (Clash(map, map.cell_lines[static_cast<size_t>(k)].line, map.cell_lines[static_cast<size_t>(m)].line))
          return false;
  return true;
}
