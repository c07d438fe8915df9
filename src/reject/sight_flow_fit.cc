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

struct Ray {
  bool along_x;    // along x at a row halfway between whole numbers, else along y
  int64_t twice;   // twice the row's coordinate (odd)
  int64_t num, den;  // where the ray starts along it, num / den with den > 0
};

// Where a linedef meets the ray's row, as a fraction over a positive
// denominator; false when it does not (a row halfway between whole numbers
// never passes through a linedef end).
bool Meet(const SightPoint &a, const SightPoint &b, const Ray &ray, int64_t &num, int64_t &den) {
  const int64_t ua = ray.along_x ? a.y : a.x, ub = ray.along_x ? b.y : b.x;
  const int64_t va = ray.along_x ? a.x : a.y, vb = ray.along_x ? b.x : b.y;
  if ((2 * ua < ray.twice) == (2 * ub < ray.twice)) return false;
  num = 2 * va * (ub - ua) + (ray.twice - 2 * ua) * (vb - va);
  den = 2 * (ub - ua);
  if (den < 0) num = -num, den = -den;
  return true;
}

int64_t FloorDiv(int64_t n, int64_t d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }

// The first linedef the ray meets going up (+1) or down (−1) its row, -1
// for none. A linedef meeting the
// row at a place is listed in the grid cell of that place: the walk takes
// the row's cells outward from the start until it has passed the nearest.
int LineMet(const SightMap &map, const Ray &ray, int way, int self) {
  int best = -1;
  int64_t best_num = 0, best_den = 1;
  const int64_t cross_origin = ray.along_x ? map.grid_y : map.grid_x;
  const int64_t along_origin = ray.along_x ? map.grid_x : map.grid_y;
  // The row's cell across (twice the coordinate is odd, so never on a border).
  const int64_t across = FloorDiv(ray.twice - 2 * cross_origin, 2 * map.cell);
  const int across_count = ray.along_x ? map.rows : map.columns, along_count = ray.along_x ? map.columns : map.rows;
  if (across < 0 || across >= across_count) return -1;
  for (int64_t c = FloorDiv(FloorDiv(ray.num, ray.den) - along_origin, map.cell); c >= 0 && c < along_count; c += way) {
    const size_t at = ray.along_x ? static_cast<size_t>(across) * map.columns + static_cast<size_t>(c)
                                  : static_cast<size_t>(c) * map.columns + static_cast<size_t>(across);
    for (int k = map.cell_start[at]; k < map.cell_start[at + 1]; k++) {
      const int i = map.cell_lines[static_cast<size_t>(k)].line;
      if (i == self) continue;
      const SightPoint &a = map.points[map.lines[i].a], &b = map.points[map.lines[i].b];
      int64_t num, den;
      if (!Meet(a, b, ray, num, den)) continue;
      const __int128 ahead = static_cast<__int128>(num) * ray.den - static_cast<__int128>(ray.num) * den;
      if (ahead * way <= 0) continue;
      if (best >= 0 && (static_cast<__int128>(num) * best_den - static_cast<__int128>(best_num) * den) * way >= 0)
        continue;
      best = i, best_num = num, best_den = den;
    }
    if (best < 0) continue;
    // Past the cell's far border the walk finds nothing nearer.
    const int64_t border = along_origin + (way > 0 ? (c + 1) * map.cell : c * map.cell);
    const __int128 beyond = static_cast<__int128>(border) * best_den - best_num;
    if (beyond * way >= 0) break;
  }
  return best;
}

}  // namespace

bool SidesFit(const SightMap &map) {
  for (int i = 0; i < static_cast<int>(map.lines.size()); i++) {
    const SightLine &line = map.lines[i];
    const SightPoint &a = map.points[line.a], &b = map.points[line.b];
    Ray ray;
    ray.along_x = a.y != b.y;
    const int64_t ua = ray.along_x ? a.y : a.x, ub = ray.along_x ? b.y : b.x;
    ray.twice = 2 * std::min(ua, ub) + 1;
    if (!Meet(a, b, ray, ray.num, ray.den)) return false;
    for (int way : {1, -1}) {
      const int met = LineMet(map, ray, way, i);
      const int front = met < 0 ? -1 : map.lines[met].front, back = met < 0 ? -1 : map.lines[met].back;
      if (front != line.front && front != line.back && back != line.front && back != line.back) return false;
    }
  }
  return true;
}

bool FlowFits(const SightMap &map) {
  for (const SightPoint &p : map.points)
    if (p.x < -kLimit || p.x > kLimit || p.y < -kLimit || p.y > kLimit) return false;
  // Linedefs that cross or overlap share a grid cell.
  for (size_t cell = 0; cell + 1 < map.cell_start.size(); cell++)
    for (int k = map.cell_start[cell]; k < map.cell_start[cell + 1]; k++)
      for (int m = k + 1; m < map.cell_start[cell + 1]; m++)
        if (Clash(map, map.cell_lines[static_cast<size_t>(k)].line, map.cell_lines[static_cast<size_t>(m)].line))
          return false;
  return SidesFit(map);
}
