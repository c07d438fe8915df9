// Small sight maps for the line-of-sight tests: a maker that writes them as
// lines (walls facing one sector, portals between two), and two kinds of
// random level.
#ifndef TARVIK_REJECT_SIGHT_LEVELS_TEST_UTIL_H
#define TARVIK_REJECT_SIGHT_LEVELS_TEST_UTIL_H

#include <array>
#include <map>
#include <utility>
#include <vector>

#include "reject/sight_map.h"
#include "split_mix.h"

namespace sight_levels {

// Small maps written as lines: walls facing one sector, portals between two.
class MapMaker {
 public:
  explicit MapMaker(int sectors) { map_.sector_count = sectors; }

  void Wall(int x1, int y1, int x2, int y2, int sector) { Add(x1, y1, x2, y2, sector, -1, false); }
  void Portal(int x1, int y1, int x2, int y2, int a, int b) { Add(x1, y1, x2, y2, a, b, true); }
  // An axis-aligned box of walls for one sector, with portals where asked.
  SightMap Finish() {
    FinishSightMap(map_);
    return map_;
  }

  void Add(int x1, int y1, int x2, int y2, int front, int back, bool portal) {
    map_.lines.push_back({Point(x1, y1), Point(x2, y2), front, back, portal});
  }

 private:
  int Point(int x, int y) {
    auto [it, fresh] = points_.emplace(std::make_pair(x, y), static_cast<int>(map_.points.size()));
    if (fresh) map_.points.push_back({x, y});
    return it->second;
  }

  SightMap map_;
  std::map<std::pair<int, int>, int> points_;
};


// Random levels on a grid of cells: each cell a sector or solid, jittered
// corners, lines between cells of different sectors (a portal, now and
// then a wall between two sectors), sometimes a portal with one sector on
// both sides. `right_way`: each line's front on its right, as editors draw
// them (such maps take the fan, sight_fan.h); otherwise sides as they come.
inline SightMap RandomLevel(SplitMix &random, bool right_way) {
  const int columns = static_cast<int>(random.Between(2, 7)), rows = static_cast<int>(random.Between(2, 7));
  const int sectors = static_cast<int>(random.Between(2, 12));
  std::vector<int> xs{0}, ys{0};
  for (int i = 0; i < columns; i++) xs.push_back(xs.back() + static_cast<int>(random.Between(16, 96)));
  for (int i = 0; i < rows; i++) ys.push_back(ys.back() + static_cast<int>(random.Between(16, 96)));
  const bool jitter = random.Between(0, 1) == 1;
  std::vector<std::pair<int, int>> corner((columns + 1) * (rows + 1));
  for (int r = 0; r <= rows; r++)
    for (int c = 0; c <= columns; c++) {
      int x = xs[c], y = ys[r];
      if (jitter && c > 0 && c < columns && r > 0 && r < rows)
        x += static_cast<int>(random.Between(-6, 6)), y += static_cast<int>(random.Between(-6, 6));
      corner[r * (columns + 1) + c] = {x, y};
    }
  std::vector<int> cell(columns * rows);
  for (int &s : cell) s = random.Between(0, 4) == 0 ? -1 : static_cast<int>(random.Between(0, sectors - 1));
  auto at = [&](int c, int r) { return (c < 0 || r < 0 || c >= columns || r >= rows) ? -1 : cell[r * columns + c]; };
  MapMaker m(sectors);
  // From p to q, with sector a on the right and b on the left.
  auto edge = [&](std::pair<int, int> p, std::pair<int, int> q, int a, int b) {
    if (a < 0 && b < 0) return;
    if (a == b) {
      if (random.Between(0, 5) == 0) m.Portal(p.first, p.second, q.first, q.second, a, a);
    } else if (a < 0 || b < 0) {
      if (right_way && a < 0) std::swap(p, q);
      m.Wall(p.first, p.second, q.first, q.second, a < 0 ? b : a);
    } else {
      m.Add(p.first, p.second, q.first, q.second, a, b, random.Between(0, 4) != 0);
    }
  };
  for (int r = 0; r <= rows; r++)
    for (int c = 0; c <= columns; c++) {
      if (c < columns) edge(corner[r * (columns + 1) + c], corner[r * (columns + 1) + c + 1], at(c, r - 1), at(c, r));
      if (r < rows) {
        // Going up, the right is the cell at c; the old way named c − 1 first.
        const auto p = corner[r * (columns + 1) + c], q = corner[(r + 1) * (columns + 1) + c];
        if (right_way)
          edge(p, q, at(c, r), at(c - 1, r));
        else
          edge(p, q, at(c - 1, r), at(c, r));
      }
    }
  return m.Finish();
}

// Random levels of another kind: a room 0 with boxes standing free in it,
// apart from each other, each a sector of its own (all sides portals) or a
// solid pillar, their corners anywhere. `right_way` as above.
inline SightMap RandomRoomLevel(SplitMix &random, bool right_way) {
  const int boxes = static_cast<int>(random.Between(2, 6));
  MapMaker m(boxes + 1);
  if (right_way)
    m.Wall(0, 0, 0, 600, 0), m.Wall(0, 600, 600, 600, 0), m.Wall(600, 600, 600, 0, 0), m.Wall(600, 0, 0, 0, 0);
  else
    m.Wall(0, 0, 600, 0, 0), m.Wall(600, 0, 600, 600, 0), m.Wall(600, 600, 0, 600, 0), m.Wall(0, 600, 0, 0, 0);
  std::vector<std::array<int, 4>> placed;
  for (int i = 0; i < boxes; i++)
    for (int tries = 0; tries < 20; tries++) {
      const int x = static_cast<int>(random.Between(8, 540)), y = static_cast<int>(random.Between(8, 540));
      const int w = static_cast<int>(random.Between(4, 50)), h = static_cast<int>(random.Between(4, 50));
      bool apart = true;
      for (const auto &b : placed)
        apart &= x + w < b[0] || b[0] + b[2] < x || y + h < b[1] || b[1] + b[3] < y;
      if (!apart) continue;
      placed.push_back({x, y, w, h});
      const bool pillar = random.Between(0, 2) == 0;
      const int corners[4][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
      for (int k = 0; k < 4; k++) {
        const int *p = corners[k], *q = corners[(k + 1) % 4];
        if (pillar)
          m.Wall(p[0], p[1], q[0], q[1], 0);
        else if (right_way)
          m.Portal(p[0], p[1], q[0], q[1], 0, i + 1);
        else
          m.Portal(p[0], p[1], q[0], q[1], i + 1, 0);
      }
      break;
    }
  return m.Finish();
}

}  // namespace sight_levels

#endif
