// The level as the line-of-sight REJECT sees it: the linedefs' ends as whole
// numbers (binary levels store 16-bit whole numbers), which linedefs let
// sight through, the sectors each linedef faces, and a grid of cells that
// finds the linedefs near a line quickly.
#ifndef TARVIK_REJECT_SIGHT_MAP_H
#define TARVIK_REJECT_SIGHT_MAP_H

#include <cstdint>
#include <vector>

#include "level/level.h"

struct SightPoint {
  int64_t x, y;
};

// A linedef of non-zero length between two points. A portal has a sector on
// both sides and the two-sided flag, as a sight check in the game requires;
// every other linedef is a wall (one-sided, or broken: a side without a
// sector, two sides without the flag).
struct SightLine {
  int a, b;           // points
  int front, back;    // sector numbers (positions in level.sectors), -1 for none
  bool portal;
};

// A line as a grid cell lists it (points lie within ±2^20).
struct SightCellLine {
  int32_t ax, ay, bx, by;
  int line;
};

// A portal as a sector lists it, for the search: its ends' coordinates and
// the sector sight passes into through it. Between two different sectors
// the ends are in the order that puts the listing sector on the right of
// a to b, as the linedef's sides say (`one_way`).
struct SightSectorLine {
  int32_t ax, ay, bx, by;
  int next;
  bool one_way;
};

// A linedef end as a sector lists it, for the search: each point of the
// sector's lines once, with its coordinates.
struct SightSectorPoint {
  int32_t x, y;
  int point;
};

struct SightMap {
  std::vector<SightPoint> points;  // one per distinct place
  std::vector<SightLine> lines;
  int sector_count = 0;
  std::vector<std::vector<int>> sector_lines;  // lines with a side facing the sector
  // The same for the search, sector after sector in one array each: the
  // portals (sector k's from portal_start[k] to portal_start[k + 1]) and
  // the points of all its lines (from point_start[k] to point_start[k + 1]).
  std::vector<int> portal_start;
  std::vector<SightSectorLine> sector_portals;
  std::vector<int> point_start;
  std::vector<SightSectorPoint> sector_points;
  std::vector<std::vector<int>> point_lines;   // lines ending at the point

  // The grid: square cells of `cell` units from (grid_x, grid_y); each lists
  // the lines whose bounding box meets it, cell after cell in one array
  // (cell k's from cell_start[k] to cell_start[k + 1]), each with its ends'
  // coordinates beside it, so a walk along the grid reads memory in order.
  int64_t grid_x = 0, grid_y = 0, cell = 128;
  int columns = 0, rows = 0;
  std::vector<int> cell_start;
  std::vector<SightCellLine> cell_lines;
};

// False (and the map left incomplete) when a linedef end is not a whole
// number within ±2^20, which no binary level has.
bool MakeSightMap(const Level &level, SightMap &map);

// The map from plain records, for tests: lines as {a, b, front, back, portal}.
void FinishSightMap(SightMap &map);

#endif
