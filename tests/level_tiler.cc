/*
 * Joins several Doom levels into one by shifting each copy to its own cell of a grid and
 * renumbering its records. TileLevels measures each copy with BoundsOf, lets PlaceInGrid turn the
 * boxes into one offset per copy, then appends the copies in order, adding base indexes to their
 * cross references. This relies on offsets[c] belonging to copies[c]. The format's limits are
 * checked last, so after a failure the output level can be left partly or wholly filled.
 */
#include "level_tiler.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>

namespace {

struct Box {
  // Starts inside out, so the first point sets all four edges. A box left like this must not reach
  // PlaceInGrid, where sums with INT_MIN could overflow; TileLevels refuses levels without
  // vertices before that.
  int min_x = INT_MAX, min_y = INT_MAX, max_x = INT_MIN, max_y = INT_MIN;
  int Width() const { return max_x - min_x; }
  int Height() const { return max_y - min_y; }
};

Box BoundsOf(const DoomLevel &level) {
  Box box;
  for (const DoomVertex &v : level.vertices) {
    box.min_x = std::min(box.min_x, v.x);
    box.max_x = std::max(box.max_x, v.x);
    box.min_y = std::min(box.min_y, v.y);
    box.max_y = std::max(box.max_y, v.y);
  }
  // Things may stand outside the walls, and counting them keeps them out of a neighbour's cell.
  for (const DoomThing &t : level.things) {
    box.min_x = std::min(box.min_x, t.x);
    box.max_x = std::max(box.max_x, t.x);
    box.min_y = std::min(box.min_y, t.y);
    box.max_y = std::max(box.max_y, t.y);
  }
  return box;
}

// Flats are aligned to the 64-unit world grid, so moving by multiples of 64
// keeps every floor looking as it did.
int SnapDown(int v) { return v >= 0 ? v / 64 * 64 : -((-v + 63) / 64 * 64); }
// Mirrors SnapDown, which rounds towards minus infinity: SnapDown(-100) is -128, SnapUp(-100) is
// -64 and SnapUp(692) is 704.
int SnapUp(int v) { return -SnapDown(-v); }

struct Offset {
  int dx, dy;
};

// Near-square grid: ceil(sqrt(n)) copies per row, rows stacked upwards,
// the whole grid centred on the origin to use all of the coordinate range.
std::vector<Offset> PlaceInGrid(const std::vector<Box> &boxes, int gap) {
  size_t per_row = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(boxes.size()))));
  std::vector<Offset> offsets;
  int row_y = 0, row_height = 0, x = 0, grid_width = 0;
  for (size_t i = 0; i < boxes.size(); i++) {
    if (i % per_row == 0 && i != 0) {
      row_y = SnapUp(row_y + row_height + gap);
      row_height = 0;
      x = 0;
    }
    // Rounding up can widen the gap but not eat into it: with x = 192 and min_x = -500 the offset
    // is 704 and the box starts at 204.
    offsets.push_back({SnapUp(x - boxes[i].min_x), SnapUp(row_y - boxes[i].min_y)});
    int right = boxes[i].max_x + offsets.back().dx;
    grid_width = std::max(grid_width, right);
    row_height = std::max(row_height, boxes[i].max_y + offsets.back().dy - row_y);
    x = SnapUp(right + gap);
  }
  // The centre is snapped too, or subtracting it would take the offsets off the 64-unit grid: a
  // width of 716 gives 320, not 358.
  int centre_x = SnapDown(grid_width / 2), centre_y = SnapDown((row_y + row_height) / 2);
  for (Offset &o : offsets) {
    o.dx -= centre_x;
    o.dy -= centre_y;
  }
  return offsets;
}

bool IsPlayerStart(int type) { return type >= 1 && type <= 4; }
constexpr int kDeathmatchStart = 11;

}  // namespace

bool TileLevels(const std::vector<const DoomLevel *> &copies, const TileLimits &limits,
                DoomLevel &tiled, std::string &error) {
  tiled = DoomLevel();
  if (copies.empty()) {
    error = "no level to tile";
    return false;
  }
  std::vector<Box> boxes;
  for (const DoomLevel *level : copies) {
    if (level->vertices.empty()) {
      error = "a level without vertices cannot be placed";
      return false;
    }
    boxes.push_back(BoundsOf(*level));
  }
  std::vector<Offset> offsets = PlaceInGrid(boxes, limits.gap);

  // Where the first copy of each level put its sidedefs.
  std::map<const DoomLevel *, size_t> first_sidedef;
  int deathmatch_starts = 0;
  for (size_t c = 0; c < copies.size(); c++) {
    const DoomLevel &level = *copies[c];
    const Offset offset = offsets[c];
    size_t vertex_base = tiled.vertices.size();
    for (const DoomVertex &v : level.vertices)
      tiled.vertices.push_back({v.x + offset.dx, v.y + offset.dy});

    size_t side_base;
    if (tiled.sidedefs.size() + level.sidedefs.size() <= limits.max_sidedefs) {
      side_base = tiled.sidedefs.size();
      size_t sector_base = tiled.sectors.size();
      tiled.sectors.insert(tiled.sectors.end(), level.sectors.begin(), level.sectors.end());
      for (DoomSidedef side : level.sidedefs) {
        side.sector += static_cast<int>(sector_base);
        tiled.sidedefs.push_back(side);
      }
      // emplace leaves an existing entry alone, so the first copy's base is kept. The key is the
      // level's address: an equal level at another address does not count as the same one.
      first_sidedef.emplace(&level, side_base);
    } else if (first_sidedef.count(&level)) {
      side_base = first_sidedef[&level];
    } else {
      error = "copy " + std::to_string(c + 1) + " would pass " +
              std::to_string(limits.max_sidedefs) +
              " sidedefs and has no earlier copy to share them with";
      return false;
    }

    for (DoomLinedef line : level.linedefs) {
      line.start += static_cast<int>(vertex_base);
      line.end += static_cast<int>(vertex_base);
      // kNoSide must pass through unshifted, or a one-sided line would seem to have a back side.
      for (int &side : line.side)
        if (side != kNoSide) side += static_cast<int>(side_base);
      tiled.linedefs.push_back(line);
    }

    for (DoomThing thing : level.things) {
      if (IsPlayerStart(thing.type) && c != 0) continue;
      if (thing.type == kDeathmatchStart && deathmatch_starts++ >= limits.max_deathmatch_starts)
        continue;
      thing.x += offset.dx;
      thing.y += offset.dy;
      tiled.things.push_back(thing);
    }
  }
  // 65 535 linedefs use the numbers 0 to 65 534, which leaves 0xFFFF free to mean none in seg
  // records; vertices may use all 16 bits.
  if (tiled.linedefs.size() > 65535 || tiled.vertices.size() > 65536) {
    error = "the tiled level has " + std::to_string(tiled.linedefs.size()) + " linedefs and " +
            std::to_string(tiled.vertices.size()) + " vertices, more than the Doom format holds";
    return false;
  }
  for (const DoomVertex &v : tiled.vertices)
    if (v.x < -32768 || v.x > 32767 || v.y < -32768 || v.y > 32767) {
      error = "the tiled level does not fit -32768..32767: a vertex lands at (" +
              std::to_string(v.x) + "," + std::to_string(v.y) + ")";
      return false;
    }
  return true;
}
