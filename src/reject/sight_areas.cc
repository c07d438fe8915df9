#include "reject/sight_areas.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// A grid cell holding more linedefs than this, or more pairs to test in
// all the cells (only a broken or strange map has them: long slanted
// linedefs are listed in every cell of their box), makes the map count as
// not fitting, so the pairwise test stays cheap.
constexpr int kMostLinesInACell = 256;
constexpr uint64_t kMostPairs = uint64_t{1} << 24;

int64_t Cross(int64_t ax, int64_t ay, int64_t bx, int64_t by) { return ax * by - ay * bx; }

int Side(const SightPoint &a, const SightPoint &b, const SightPoint &c) {
  const int64_t cross = Cross(b.x - a.x, b.y - a.y, c.x - a.x, c.y - a.y);
  return cross > 0 ? 1 : cross < 0 ? -1 : 0;
}

// For p on the line through a and b: whether it lies strictly between them.
bool Between(const SightPoint &a, const SightPoint &b, const SightPoint &p) {
  return (p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y) > 0 &&
         (p.x - b.x) * (a.x - b.x) + (p.y - b.y) * (a.y - b.y) > 0;
}

// Whether two linedefs share a point that is not an end of both: they
// cross, overlap, or one ends inside the other. (Points are merged by
// place, so a shared end is the same point.)
bool Touch(const SightMap &map, int i, int j) {
  const SightPoint &a = map.points[map.lines[i].a], &b = map.points[map.lines[i].b];
  const SightPoint &c = map.points[map.lines[j].a], &d = map.points[map.lines[j].b];
  const int s1 = Side(a, b, c), s2 = Side(a, b, d);
  const int t1 = Side(c, d, a), t2 = Side(c, d, b);
  if (s1 == 0 && s2 == 0) {
    // On one line: anything shared beyond one end is an overlap.
    return Between(a, b, c) || Between(a, b, d) || Between(c, d, a) || Between(c, d, b) ||
           (map.lines[i].a == map.lines[j].a && map.lines[i].b == map.lines[j].b) ||
           (map.lines[i].a == map.lines[j].b && map.lines[i].b == map.lines[j].a);
  }
  if ((s1 == 0 && Between(a, b, c)) || (s2 == 0 && Between(a, b, d))) return true;
  if ((t1 == 0 && Between(c, d, a)) || (t2 == 0 && Between(c, d, b))) return true;
  return s1 * s2 < 0 && t1 * t2 < 0;
}

// Linedefs that touch share a grid cell.
bool LinesOnlyMeetAtEnds(const SightMap &map) {
  uint64_t pairs = 0;
  for (size_t cell = 0; cell + 1 < map.cell_start.size(); cell++) {
    const uint64_t lines = static_cast<uint64_t>(map.cell_start[cell + 1] - map.cell_start[cell]);
    if (lines > kMostLinesInACell) return false;
    pairs += lines * (lines - (lines > 0 ? 1 : 0)) / 2;
  }
  if (pairs > kMostPairs) return false;
  for (size_t cell = 0; cell + 1 < map.cell_start.size(); cell++) {
    const int first = map.cell_start[cell], end = map.cell_start[cell + 1];
    for (int k = first; k < end; k++)
      for (int m = k + 1; m < end; m++)
        if (Touch(map, map.cell_lines[static_cast<size_t>(k)].line, map.cell_lines[static_cast<size_t>(m)].line))
          return false;
  }
  return true;
}

// The areas as a plane graph: every linedef is two half-edges, 2i from a to
// b and 2i + 1 back, each with its area on the left. Going along a to b,
// the front side is on the right, so 2i has the back's sector on its left.
class Areas {
 public:
  explicit Areas(const SightMap &map) : map_(map) {
    const size_t halves = 2 * map.lines.size();
    out_start_.assign(map.points.size() + 1, 0);
    for (const SightLine &line : map.lines) out_start_[line.a + 1]++, out_start_[line.b + 1]++;
    for (size_t p = 0; p < map.points.size(); p++) out_start_[p + 1] += out_start_[p];
    outs_.resize(halves);
    std::vector<int> filled(out_start_.begin(), out_start_.end() - 1);
    for (int h = 0; h < static_cast<int>(halves); h++) outs_[static_cast<size_t>(filled[Origin(h)]++)] = h;
    place_.resize(halves);
    for (size_t p = 0; p < map.points.size(); p++) {
      auto first = outs_.begin() + out_start_[p], last = outs_.begin() + out_start_[p + 1];
      // Directions are distinct here (overlaps were turned away), so the
      // order is strict and the same on every machine.
      std::sort(first, last, [&](int g, int h) { return TurnsBefore(g, h); });
      for (auto it = first; it != last; ++it) place_[static_cast<size_t>(*it)] = static_cast<int>(it - first);
    }
  }

  // Walks every boundary of every area and checks its sides' sectors.
  bool Fit() const {
    std::vector<bool> walked(outs_.size(), false);
    for (int start = 0; start < static_cast<int>(outs_.size()); start++) {
      if (walked[static_cast<size_t>(start)]) continue;
      const int sector = Left(start);
      __int128 twice_area = 0;
      int lowest_left = Origin(start);
      for (int h = start; !walked[static_cast<size_t>(h)]; h = Next(h)) {
        walked[static_cast<size_t>(h)] = true;
        if (Left(h) != sector) return false;
        const SightPoint &o = map_.points[Origin(h)], &d = map_.points[Dest(h)];
        twice_area += Cross(o.x, o.y, d.x, d.y);
        const SightPoint &best = map_.points[lowest_left];
        if (o.x < best.x || (o.x == best.x && o.y < best.y)) lowest_left = Origin(h);
      }
      // A boundary going clockwise (or round a tree of lines) is the outer
      // edge of a group of linedefs: the area outside it is the one found
      // to its left, and must be the same sector.
      if (twice_area <= 0 && SectorLeftOf(lowest_left) != sector) return false;
    }
    return true;
  }

 private:
  int Origin(int h) const { return h & 1 ? map_.lines[h >> 1].b : map_.lines[h >> 1].a; }
  int Dest(int h) const { return h & 1 ? map_.lines[h >> 1].a : map_.lines[h >> 1].b; }
  int Left(int h) const { return h & 1 ? map_.lines[h >> 1].front : map_.lines[h >> 1].back; }

  // Counter-clockwise order of directions, starting along +x.
  bool TurnsBefore(int g, int h) const {
    const SightPoint &o = map_.points[Origin(g)];
    const int64_t gx = map_.points[Dest(g)].x - o.x, gy = map_.points[Dest(g)].y - o.y;
    const int64_t hx = map_.points[Dest(h)].x - o.x, hy = map_.points[Dest(h)].y - o.y;
    const bool g_low = gy < 0 || (gy == 0 && gx < 0), h_low = hy < 0 || (hy == 0 && hx < 0);
    if (g_low != h_low) return h_low;
    return Cross(gx, gy, hx, hy) > 0;
  }

  // The half-edge that follows h round the area on its left: at h's end,
  // the next one clockwise from the way back.
  int Next(int h) const {
    const int at = Dest(h);
    const int first = out_start_[at], count = out_start_[at + 1] - first;
    const int back = place_[static_cast<size_t>(h ^ 1)];
    return outs_[static_cast<size_t>(first + (back + count - 1) % count)];
  }

  // The sector of the side facing the point v from its left, seen along
  // the row just above v (v.y + ε). v is the lowest of the leftmost points
  // of a boundary, so every linedef at v goes right or up and the row
  // leaves v into the area outside. -1 when nothing is met.
  int SectorLeftOf(int v) const {
    const SightPoint &p = map_.points[v];
    const int64_t row = (p.y - map_.grid_y) / map_.cell;
    if (row >= map_.rows) return -1;
    int found = -1;
    int64_t found_n = 0, found_d = 1, found_dx = 0, found_dy = 1;
    for (int64_t column = (p.x - map_.grid_x) / map_.cell; column >= 0; column--) {
      const size_t cell = static_cast<size_t>(row) * static_cast<size_t>(map_.columns) + static_cast<size_t>(column);
      for (int k = map_.cell_start[cell]; k < map_.cell_start[cell + 1]; k++) {
        const SightCellLine &line = map_.cell_lines[static_cast<size_t>(k)];
        const bool up = line.by > line.ay;
        const int64_t lx = up ? line.ax : line.bx, ly = up ? line.ay : line.by;
        const int64_t hx = up ? line.bx : line.ax, hy = up ? line.by : line.ay;
        if (!(ly <= p.y && p.y < hy)) continue;
        // Where it meets y = p.y: x = n / d.
        const int64_t d = hy - ly, n = lx * d + (p.y - ly) * (hx - lx);
        if (n >= p.x * d) continue;
        if (found >= 0) {
          const __int128 ahead = static_cast<__int128>(n) * found_d - static_cast<__int128>(found_n) * d;
          // Meeting at one place on the row: just above it, the one leaning
          // further right is nearer.
          if (ahead < 0 ||
              (ahead == 0 && Cross(found_dx, found_dy, hx - lx, hy - ly) >= 0))
            continue;
        }
        found = line.line, found_n = n, found_d = d, found_dx = hx - lx, found_dy = hy - ly;
      }
      if (found >= 0 && found_n >= (map_.grid_x + column * map_.cell) * found_d) break;
    }
    if (found < 0) return -1;
    const SightLine &line = map_.lines[static_cast<size_t>(found)];
    // Going up from a to b, the front is on the right, facing v.
    return map_.points[line.b].y > map_.points[line.a].y ? line.front : line.back;
  }

  const SightMap &map_;
  std::vector<int> out_start_;  // per point, where its half-edges start in outs_
  std::vector<int> outs_;       // half-edges leaving each point, counter-clockwise
  std::vector<int> place_;      // per half-edge, its place among its point's
};

}  // namespace

bool SectorsFillTheirAreas(const SightMap &map) {
  if (map.lines.empty() || !LinesOnlyMeetAtEnds(map)) return false;
  return Areas(map).Fit();
}
