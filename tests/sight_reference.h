// A plain, slow reference for the line-of-sight REJECT, for small levels
// (coordinates within ±1024): every line through two linedef ends, and
// every line in general position beside it (moved a little to either side,
// or turned a little about the middle of each gap between the ends it
// passes through), traced against every linedef. The lines beside are real
// lines on a grid 65536 times finer, so that nothing here needs the
// engine's ordering of crossings around a point: a line in general position
// meets each linedef in one crossing, sorted as fractions.
#ifndef TARVIK_TESTS_SIGHT_REFERENCE_H
#define TARVIK_TESTS_SIGHT_REFERENCE_H

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "reject/sight_map.h"
#include "reject/sight_table.h"

namespace sight_reference {

constexpr int64_t kScale = 1 << 16;

struct Crossing {
  __int128 n, d;  // at n / d along the line, d > 0
  int line;
};

inline __int128 Cross(__int128 ax, __int128 ay, __int128 bx, __int128 by) { return ax * by - ay * bx; }

// Traces the line through (qx, qy) with direction (ex, ey), on the fine
// grid, and marks the sectors of the portals crossed between two walls.
inline void TraceLine(const SightMap &map, __int128 qx, __int128 qy, __int128 ex, __int128 ey, SightTable &table) {
  std::vector<Crossing> crossings;
  for (int i = 0; i < static_cast<int>(map.lines.size()); i++) {
    const SightPoint &a = map.points[map.lines[i].a], &b = map.points[map.lines[i].b];
    const __int128 ax = a.x * kScale - qx, ay = a.y * kScale - qy, bx = b.x * kScale - qx, by = b.y * kScale - qy;
    const __int128 sa = Cross(ex, ey, ax, ay), sb = Cross(ex, ey, bx, by);
    if (sa == 0 || sb == 0) throw std::logic_error("a line beside passes through a linedef end");
    if ((sa > 0) == (sb > 0)) continue;
    Crossing c{Cross(ax, ay, bx - ax, by - ay), Cross(ex, ey, bx - ax, by - ay), i};
    if (c.d < 0) c.n = -c.n, c.d = -c.d;
    crossings.push_back(c);
  }
  std::sort(crossings.begin(), crossings.end(),
            [](const Crossing &x, const Crossing &y) { return x.n * y.d < y.n * x.d; });
  std::vector<int> stretch;
  auto mark = [&] {
    for (int s : stretch)
      for (int t : stretch) table.MarkVisible(s, t);
  };
  for (size_t i = 0; i < crossings.size();) {
    std::vector<int> here;
    bool wall = false;
    size_t j = i;
    for (; j < crossings.size() && crossings[j].n * crossings[i].d == crossings[i].n * crossings[j].d; j++) {
      const SightLine &line = map.lines[crossings[j].line];
      if (line.portal) {
        here.push_back(line.front);
        here.push_back(line.back);
      } else {
        wall = true;
      }
    }
    stretch.insert(stretch.end(), here.begin(), here.end());
    if (wall) {
      mark();
      stretch = here;
    }
    i = j;
  }
  mark();
}

// The table by brute force.
inline SightTable ReferenceTable(const SightMap &map) {
  for (const SightPoint &p : map.points)
    if (p.x < -1024 || p.x > 1024 || p.y < -1024 || p.y > 1024) throw std::logic_error("level too big");
  SightTable table(map.sector_count);
  const int points = static_cast<int>(map.points.size());
  for (int u = 0; u < points; u++)
    for (int w = u + 1; w < points; w++) {
      const SightPoint &pu = map.points[u], &pw = map.points[w];
      const int64_t dx = pw.x - pu.x, dy = pw.y - pu.y;
      // A small step across the line.
      const int64_t ex = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy) ? 0 : 1, ey = 1 - ex;
      std::vector<int64_t> along;  // linedef ends on the line, as (p − u)·(w − u)
      for (const SightPoint &p : map.points)
        if ((p.x - pu.x) * dy - (p.y - pu.y) * dx == 0) along.push_back((p.x - pu.x) * dx + (p.y - pu.y) * dy);
      std::sort(along.begin(), along.end());
      for (int side : {-1, 1}) {
        TraceLine(map, pu.x * kScale + side * ex, pu.y * kScale + side * ey, dx * kScale, dy * kScale, table);
        for (size_t g = 0; g + 1 < along.size(); g++) {
          // The middle of the gap, u + (along[g] + along[g + 1]) / (2 |w − u|²) · (w − u),
          // lies on the fine grid only in lucky cases: turn about the
          // nearest fine point on the line instead. It lies in the gap,
          // since ends on the line are at least a whole unit apart.
          const __int128 dd = dx * dx + dy * dy;
          const __int128 mid = static_cast<__int128>(along[g]) + along[g + 1];
          const __int128 steps = static_cast<__int128>(kScale) * mid / (2 * dd);
          TraceLine(map, pu.x * kScale + steps * dx, pu.y * kScale + steps * dy,
                    dx * kScale + side * ex, dy * kScale + side * ey, table);
        }
      }
    }
  return table;
}

}  // namespace sight_reference

#endif
