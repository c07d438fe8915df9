/*
 * Turns a level into the tables the line-of-sight code reads: numbered points and lines, lists per
 * sector and per point, and a grid of cells. MakeSightMap gathers the points and lines, giving
 * ends at one place one number, and hands them to FinishSightMap, which derives the rest and
 * builds the grid last. The derived tables hold indexes and copied coordinates, so a later change
 * to the points or lines leaves them stale until FinishSightMap runs again.
 */
#include "reject/sight_map.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

constexpr double kCoordinateLimit = 1 << 20;

// The range is tested before the cast, since converting a double too large for the integer is
// undefined. Written as a negated test, it turns away NaN as well.
bool WholeCoordinate(double v, int64_t &out) {
  if (!(v >= -kCoordinateLimit && v <= kCoordinateLimit) || std::floor(v) != v) return false;
  out = static_cast<int64_t>(v);
  return true;
}

// Adding 2^21 makes both coordinates positive and keeps them below 2^32, so two places never share
// a key: x = -1 becomes 2097151 in the upper half.
uint64_t PlaceKey(int64_t x, int64_t y) {
  return (static_cast<uint64_t>(x + (1 << 21)) << 32) | static_cast<uint64_t>(y + (1 << 21));
}

// Gives -1 alike for no side, a side without a sector, and a sector that is not in the level's
// list.
int SideSector(const Sidedef *side, const std::unordered_map<const Sector *, int> &numbers) {
  if (!side || !side->sector) return -1;
  auto found = numbers.find(side->sector);
  return found == numbers.end() ? -1 : found->second;
}

void BuildGrid(SightMap &map) {
  if (map.points.empty()) return;
  int64_t min_x = map.points[0].x, max_x = min_x, min_y = map.points[0].y, max_y = min_y;
  for (const SightPoint &p : map.points) {
    min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
  }
  // With the origin at the smallest coordinates no offset is negative, so the divisions below
  // round down to the right cell.
  map.grid_x = min_x;
  map.grid_y = min_y;
  // At most 1024 cells a side: a huge level gets bigger cells, not a huge grid.
  map.cell = 64;
  while (std::max(max_x - min_x, max_y - min_y) / map.cell >= 1024) map.cell *= 2;
  // The extra cell holds points on the far border: a span of 128 with cells of 64 needs columns 0,
  // 1 and 2.
  map.columns = static_cast<int>((max_x - min_x) / map.cell + 1);
  map.rows = static_cast<int>((max_y - min_y) / map.cell + 1);
  const size_t cells = static_cast<size_t>(map.columns) * static_cast<size_t>(map.rows);
  // Counts go one slot up, so that summing them gives the starts: counts 2, 0, 3 are stored as 0,
  // 2, 0, 3 and become 0, 2, 2, 5.
  map.cell_start.assign(cells + 1, 0);
  // Twice over the lines: first counting each cell's lines, then filing them.
  for (int pass = 0; pass < 2; pass++) {
    // The next free place of each cell while filing, kept apart so that cell_start stays as it is.
    std::vector<int> filled;
    if (pass == 1) {
      for (size_t k = 0; k < cells; k++) map.cell_start[k + 1] += map.cell_start[k];
      map.cell_lines.resize(static_cast<size_t>(map.cell_start[cells]));
      filled.assign(map.cell_start.begin(), map.cell_start.end() - 1);
    }
    for (int i = 0; i < static_cast<int>(map.lines.size()); i++) {
      const SightPoint &a = map.points[map.lines[i].a], &b = map.points[map.lines[i].b];
      // Cells come from the bounding box: with the origin at 0 and cells of 64, a line from (0, 0)
      // to (130, 70) is listed in columns 0 to 2 and rows 0 to 1, six cells, even those it misses.
      const int c0 = static_cast<int>((std::min(a.x, b.x) - min_x) / map.cell);
      const int c1 = static_cast<int>((std::max(a.x, b.x) - min_x) / map.cell);
      const int r0 = static_cast<int>((std::min(a.y, b.y) - min_y) / map.cell);
      const int r1 = static_cast<int>((std::max(a.y, b.y) - min_y) / map.cell);
      const SightCellLine record{static_cast<int32_t>(a.x), static_cast<int32_t>(a.y), static_cast<int32_t>(b.x),
                                 static_cast<int32_t>(b.y), i};
      for (int r = r0; r <= r1; r++)
        for (int c = c0; c <= c1; c++) {
          const size_t k = static_cast<size_t>(r) * map.columns + c;
          if (pass == 0)
            map.cell_start[k + 1]++;
          else
            map.cell_lines[static_cast<size_t>(filled[k]++)] = record;
        }
    }
  }
}

}  // namespace

// Needs points, lines and sector_count set, with each side's sector negative or below
// sector_count, as these numbers index the lists directly.
void FinishSightMap(SightMap &map) {
  map.sector_lines.assign(static_cast<size_t>(map.sector_count), {});
  map.point_lines.assign(map.points.size(), {});
  for (int i = 0; i < static_cast<int>(map.lines.size()); i++) {
    const SightLine &line = map.lines[i];
    if (line.front >= 0) map.sector_lines[line.front].push_back(i);
    if (line.back >= 0 && line.back != line.front) map.sector_lines[line.back].push_back(i);
    map.point_lines[line.a].push_back(i);
    map.point_lines[line.b].push_back(i);
  }
  // Each sector adds one entry at its end, even with nothing to list, so its range always runs
  // from its own entry to the next.
  map.portal_start.assign(1, 0);
  map.sector_portals.clear();
  map.point_start.assign(1, 0);
  map.sector_points.clear();
  // Marking with the sector's number saves clearing the array between sectors.
  std::vector<int> listed(map.points.size(), -1);  // per point: the sector that listed it
  for (int sector = 0; sector < map.sector_count; sector++) {
    for (int i : map.sector_lines[sector]) {
      const SightLine &line = map.lines[i];
      const SightPoint &a = map.points[line.a], &b = map.points[line.b];
      // Done before walls are skipped, so that their ends are listed too.
      for (int end : {line.a, line.b})
        if (listed[end] != sector) {
          listed[end] = sector;
          const SightPoint &p = map.points[end];
          map.sector_points.push_back({static_cast<int32_t>(p.x), static_cast<int32_t>(p.y), end});
        }
      if (!line.portal) continue;
      // A line with the sector on both sides leads back into it.
      const int next = line.front == sector ? line.back : line.front;
      // The front is on the right going from a to b.
      const bool from_back = line.front != sector;
      // Swapping the ends turns the right side over: a line from (0, 0) to (0, 64) has its front
      // at x > 0, and read from (0, 64) to (0, 0) it has the back sector on its right.
      const SightPoint &first = from_back ? b : a, &second = from_back ? a : b;
      map.sector_portals.push_back({static_cast<int32_t>(first.x), static_cast<int32_t>(first.y),
                                    static_cast<int32_t>(second.x), static_cast<int32_t>(second.y), next,
                                    line.front != line.back});
    }
    map.portal_start.push_back(static_cast<int>(map.sector_portals.size()));
    map.point_start.push_back(static_cast<int>(map.sector_points.size()));
  }
  BuildGrid(map);
}

bool MakeSightMap(const Level &level, SightMap &map) {
  map = SightMap();
  std::unordered_map<const Sector *, int> sector_numbers;
  for (int i = 0; i < level.sectors.count(); i++) sector_numbers[level.sectors.At(i)] = i;
  map.sector_count = level.sectors.count();

  // Points are numbered in the order linedefs first use them.
  std::unordered_map<uint64_t, int> place_numbers;
  auto point_of = [&](const Vertex *v, int &out) {
    int64_t x, y;
    if (!WholeCoordinate(v->x, x) || !WholeCoordinate(v->y, y)) return false;
    // The size before the push is the index the new point will get.
    auto [it, fresh] = place_numbers.emplace(PlaceKey(x, y), static_cast<int>(map.points.size()));
    if (fresh) map.points.push_back({x, y});
    out = it->second;
    return true;
  };
  for (const Linedef *linedef : level.linedefs) {
    SightLine line;
    if (!linedef->start_vertex || !linedef->end_vertex) continue;
    if (!point_of(linedef->start_vertex, line.a) || !point_of(linedef->end_vertex, line.b)) return false;
    if (line.a == line.b) continue;  // a point hides nothing and joins nothing
    line.front = SideSector(linedef->right_side, sector_numbers);
    line.back = SideSector(linedef->left_side, sector_numbers);
    line.portal = linedef->is_two_sided && line.front >= 0 && line.back >= 0;
    // Skipped linedefs leave no gap, so a line's number may be lower than its linedef's position
    // in the level.
    map.lines.push_back(line);
  }
  FinishSightMap(map);
  return true;
}
