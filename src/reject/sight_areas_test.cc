/*
 * Draws small maps with a known answer and checks that SectorsFillTheirAreas gives it. Each row of
 * the table pairs a drawing function with the expected result, and the single test runs each on a
 * fresh MapMaker. Direction carries the meaning: a line's first sector is on its right as it runs,
 * so winding a loop the other way swaps which area each side faces. The failing drawings break
 * either the rule on sectors or the one on how lines may meet.
 */
#include "reject/sight_areas.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "reject/sight_levels_test_util.h"

namespace {

using Points = std::vector<std::pair<int, int>>;

// Lines from each point to the next, round the loop, with `right` on their
// right (the front) and `left` on their left.
void Loop(sight_levels::MapMaker &m, const Points &points, int right, int left, bool portal) {
  for (size_t i = 0; i < points.size(); i++) {
    // The modulo joins the last point back to the first, closing the loop.
    const auto &p = points[i], &q = points[(i + 1) % points.size()];
    m.Add(p.first, p.second, q.first, q.second, right, left, portal);
  }
}

// Clockwise, so that the inside is on the right.
Points Square(int x, int y, int size) { return {{x, y}, {x, y + size}, {x + size, y + size}, {x + size, y}}; }
// Puts the outside on the right: Square(0, 0, 256) reversed begins (256, 0) to (256, 256), running
// up with the square on its left.
Points Reversed(Points points) { return Points(points.rbegin(), points.rend()); }

// Rooms 0 and 1 side by side, 64 square, a portal from (64, 0) up to
// (64, top) between them and nothing above it.
void TwoRooms(sight_levels::MapMaker &m, int top) {
  m.Add(0, 0, 0, 64, 0, -1, false), m.Add(0, 64, 64, 64, 0, -1, false), m.Add(64, 0, 0, 0, 0, -1, false);
  // Runs upward, so room 1 is on its right. With top 32, the opening from (64, 32) to (64, 64)
  // joins both rooms into one area that names two sectors.
  m.Add(64, 0, 64, top, 1, 0, true);
  m.Add(64, 64, 128, 64, 1, -1, false), m.Add(128, 64, 128, 0, 1, -1, false), m.Add(128, 0, 64, 0, 1, -1, false);
}

struct Case {
  const char *name;
  // A plain function pointer, so the lambdas in the table can't capture anything.
  void (*draw)(sight_levels::MapMaker &);
  bool fits;
};

const Case kCases[] = {
    {"a room with its fronts inside", [](sight_levels::MapMaker &m) { Loop(m, Square(0, 0, 256), 0, -1, false); },
     true},
    {"a room with its fronts outside",
     [](sight_levels::MapMaker &m) { Loop(m, Reversed(Square(0, 0, 256)), 0, -1, false); }, false},
    {"two rooms and a portal between", [](sight_levels::MapMaker &m) { TwoRooms(m, 64); }, true},
    {"two rooms with a gap beside the portal", [](sight_levels::MapMaker &m) { TwoRooms(m, 32); }, false},
    {"a pillar facing the room round it",
     [](sight_levels::MapMaker &m) {
       Loop(m, Square(0, 0, 256), 0, -1, false);
       Loop(m, Reversed(Square(96, 96, 64)), 0, -1, false);
     },
     true},
    {"a sector standing free in a room, a pillar in it",
     [](sight_levels::MapMaker &m) {
       Loop(m, Square(0, 0, 256), 0, -1, false);
       Loop(m, Reversed(Square(64, 64, 128)), 0, 1, true);
       Loop(m, Reversed(Square(112, 112, 32)), 1, -1, false);
     },
     true},
    {"the pillar in it facing the room outside instead",
     [](sight_levels::MapMaker &m) {
       Loop(m, Square(0, 0, 256), 0, -1, false);
       Loop(m, Reversed(Square(64, 64, 128)), 0, 1, true);
       // The ring between the two squares is named 1 by the outer one and 0 by this one.
       Loop(m, Reversed(Square(112, 112, 32)), 0, -1, false);
     },
     false},
    {"deep water: a sector drawn inside a room with itself on both sides",
     [](sight_levels::MapMaker &m) {
       Loop(m, Square(0, 0, 256), 0, -1, false);
       // The room's walls name 0 for the area around this square, but its outer side names 1.
       Loop(m, Square(96, 96, 64), 1, 1, true);
     },
     false},
    {"portals crossing in a room",
     [](sight_levels::MapMaker &m) {
       Loop(m, Square(0, 0, 128), 0, -1, false);
       // They cross at (64, 64), an end of neither; the sectors agree, so only the crossing fails.
       m.Add(32, 16, 96, 112, 0, 0, true), m.Add(32, 112, 96, 16, 0, 0, true);
     },
     false},
    {"a line ending inside another",
     [](sight_levels::MapMaker &m) {
       Loop(m, Square(0, 0, 128), 0, -1, false);
       // Starts at (64, 0), the middle of the bottom wall, where that wall has no end.
       m.Add(64, 0, 64, 64, 0, 0, true);
     },
     false},
    {"a line drawn twice",
     [](sight_levels::MapMaker &m) {
       Loop(m, Square(0, 0, 128), 0, -1, false);
       // Retraces the left wall downward with its sides swapped to match, leaving the overlap as
       // the only fault.
       m.Add(0, 128, 0, 0, -1, 0, false);
     },
     false},
    {"the outermost lines with a sector beyond them",
     [](sight_levels::MapMaker &m) { Loop(m, Square(0, 0, 256), 0, 1, true); }, false},
};

TEST(SightAreas, MapsFitWhenEveryAreaHasOneSector) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    sight_levels::MapMaker m(2);
    c.draw(m);
    EXPECT_EQ(SectorsFillTheirAreas(m.Finish()), c.fits);
  }
}

}  // namespace
