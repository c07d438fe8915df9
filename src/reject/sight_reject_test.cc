#include "reject/sight_reject.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "reject/sight_areas.h"
#include "reject/sight_levels_test_util.h"
#include "reject/sight_map.h"
#include "reject/sight_table.h"
#include "sight_reference.h"
#include "split_mix.h"

namespace {

using sight_levels::MapMaker;
using sight_levels::RandomLevel;
using sight_levels::RandomRoomLevel;

// The sector pairs (a < b) that see each other.
std::vector<std::pair<int, int>> VisiblePairs(const SightTable &table) {
  std::vector<std::pair<int, int>> pairs;
  for (int a = 0; a < table.sectors(); a++)
    for (int b = a + 1; b < table.sectors(); b++)
      if (table.Visible(a, b)) pairs.emplace_back(a, b);
  return pairs;
}

using Pairs = std::vector<std::pair<int, int>>;

// The fast table, checked against the reference and at one and two threads.
Pairs CheckedPairs(const SightMap &map) {
  const Pairs fast = VisiblePairs(SightRejectTable(map, 1));
  EXPECT_EQ(VisiblePairs(SightRejectTable(map, 2)), fast);
  EXPECT_EQ(VisiblePairs(sight_reference::ReferenceTable(map)), fast);
  return fast;
}

// A corridor along x then up y, a sector every 128 (64 at the turn):
// 0 [0,128], 1 [128,256], the turn 2, then 3 and 4 going up.
TEST(SightReject, LShapedCorridorHidesItsEndsFromEachOther) {
  MapMaker m(5);
  m.Wall(0, 0, 0, 64, 0), m.Wall(0, 0, 128, 0, 0), m.Wall(0, 64, 128, 64, 0);
  m.Portal(128, 0, 128, 64, 0, 1);
  m.Wall(128, 0, 256, 0, 1), m.Wall(128, 64, 256, 64, 1);
  m.Portal(256, 0, 256, 64, 1, 2);
  m.Wall(256, 0, 320, 0, 2), m.Wall(320, 0, 320, 64, 2);
  m.Portal(256, 64, 320, 64, 2, 3);
  m.Wall(256, 64, 256, 192, 3), m.Wall(320, 64, 320, 192, 3);
  m.Portal(256, 192, 320, 192, 3, 4);
  m.Wall(256, 192, 256, 320, 4), m.Wall(320, 192, 320, 320, 4), m.Wall(256, 320, 320, 320, 4);
  // 0 sees 3 past the inner corner, but no line bends to reach 4.
  EXPECT_EQ(CheckedPairs(m.Finish()), (Pairs{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}}));
}

// Two rooms one above the other; a window sector 2 in the wall between,
// `width` wide; room 3 hangs off room 1's far corner behind a wall.
Pairs WindowPairs(int width) {
  MapMaker m(4);
  m.Wall(0, 0, 128, 0, 0), m.Wall(0, 0, 0, 128, 0), m.Wall(128, 0, 128, 128, 0);
  m.Wall(0, 128, 48, 128, 0), m.Wall(48 + width, 128, 128, 128, 0);
  m.Portal(48, 128, 48 + width, 128, 0, 2);
  m.Wall(48, 128, 48, 160, 2), m.Wall(48 + width, 128, 48 + width, 160, 2);
  m.Portal(48, 160, 48 + width, 160, 2, 1);
  m.Wall(0, 160, 48, 160, 1), m.Wall(48 + width, 160, 128, 160, 1);
  m.Wall(0, 160, 0, 288, 1), m.Wall(0, 288, 128, 288, 1), m.Wall(128, 160, 128, 256, 1);
  m.Portal(128, 256, 128, 288, 1, 3);
  m.Wall(128, 256, 512, 256, 3), m.Wall(128, 288, 512, 288, 3), m.Wall(512, 256, 512, 288, 3);
  return CheckedPairs(m.Finish());
}

TEST(SightReject, AWindowLetsSightThroughAndAWallBesideItDoesNot) {
  // Room 0 sees room 3 only along lines that pass the window and then the
  // door at (128, 256..288): lines of slope 2 to 2.67 fit through a window
  // 32 wide; through one 1 wide the lines are too steep to reach the door,
  // though rooms 0 and 1 still see each other.
  EXPECT_EQ(WindowPairs(32), (Pairs{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}));
  EXPECT_EQ(WindowPairs(1), (Pairs{{0, 1}, {0, 2}, {1, 2}, {1, 3}, {2, 3}}));
}

// A square room 0 with a pillar in the middle and alcoves north (1),
// south (2) and east (3), each reached through a 32-wide opening.
TEST(SightReject, APillarHidesTheAlcovesBehindIt) {
  MapMaker m(4);
  m.Wall(0, 0, 0, 256, 0);
  m.Wall(0, 0, 112, 0, 0), m.Portal(112, 0, 144, 0, 0, 2), m.Wall(144, 0, 256, 0, 0);
  m.Wall(0, 256, 112, 256, 0), m.Portal(112, 256, 144, 256, 0, 1), m.Wall(144, 256, 256, 256, 0);
  m.Wall(256, 0, 256, 112, 0), m.Portal(256, 112, 256, 144, 0, 3), m.Wall(256, 144, 256, 256, 0);
  m.Wall(96, 96, 160, 96, 0), m.Wall(160, 96, 160, 160, 0), m.Wall(160, 160, 96, 160, 0), m.Wall(96, 160, 96, 96, 0);
  m.Wall(112, 256, 112, 288, 1), m.Wall(112, 288, 144, 288, 1), m.Wall(144, 256, 144, 288, 1);
  m.Wall(112, 0, 112, -32, 2), m.Wall(112, -32, 144, -32, 2), m.Wall(144, 0, 144, -32, 2);
  m.Wall(256, 112, 288, 112, 3), m.Wall(288, 112, 288, 144, 3), m.Wall(256, 144, 288, 144, 3);
  EXPECT_EQ(CheckedPairs(m.Finish()), (Pairs{{0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3}}));
}

// Rooms 64 wide in a row, 0 to 7; with `shift` they go up and down by 56,
// turning the row into a zigzag whose far rooms cannot see each other.
TEST(SightReject, ALongChainOfRooms) {
  const int heights[] = {0, 1, 2, 1, 0, 1, 2, 1};
  for (int shift : {0, 56}) {
    SCOPED_TRACE(shift);
    MapMaker m(8);
    for (int i = 0; i < 8; i++) {
      const int x = 64 * i, y = heights[i] * shift;
      m.Wall(x, y, x + 64, y, i), m.Wall(x, y + 64, x + 64, y + 64, i);
      if (i == 0) m.Wall(0, 0, 0, 64, 0);
      if (i == 7) m.Wall(x + 64, y, x + 64, y + 64, 7);
      if (i == 7) break;
      const int next_y = heights[i + 1] * shift;
      const int low = std::max(y, next_y), high = std::min(y, next_y) + 64;
      m.Portal(x + 64, low, x + 64, high, i, i + 1);
      if (y < low) m.Wall(x + 64, y, x + 64, low, i);
      if (y + 64 > high) m.Wall(x + 64, high, x + 64, y + 64, i);
      if (next_y < low) m.Wall(x + 64, next_y, x + 64, low, i + 1);
      if (next_y + 64 > high) m.Wall(x + 64, high, x + 64, next_y + 64, i + 1);
    }
    const Pairs pairs = CheckedPairs(m.Finish());
    if (shift == 0) {
      EXPECT_EQ(pairs.size(), 28u);  // a straight corridor: all see all
    } else {
      // Openings 8 high, at 56..64 and 112..120 in turn: two rooms apart
      // still see each other, far ones do not.
      EXPECT_TRUE(std::count(pairs.begin(), pairs.end(), std::make_pair(0, 2)));
      EXPECT_FALSE(std::count(pairs.begin(), pairs.end(), std::make_pair(0, 7)));
    }
  }
}

// Rooms 0 and 1 side by side under room 2, their portals to it on one
// line; between 0 and 1 a wall. The only line from 0 to 1 that crosses no
// wall runs along the two portals: it touches both rooms only at their
// edge, so they do not see each other.
TEST(SightReject, CollinearPortalsDoNotJoinTheRoomsBelowThem) {
  MapMaker m(3);
  m.Wall(0, 0, 64, 0, 0), m.Wall(0, 0, 0, 64, 0), m.Wall(64, 0, 64, 64, 0);
  m.Wall(64, 0, 128, 0, 1), m.Wall(128, 0, 128, 64, 1);
  m.Portal(0, 64, 64, 64, 0, 2), m.Portal(64, 64, 128, 64, 1, 2);
  m.Wall(0, 64, 0, 128, 2), m.Wall(128, 64, 128, 128, 2), m.Wall(0, 128, 128, 128, 2);
  EXPECT_EQ(CheckedPairs(m.Finish()), (Pairs{{0, 2}, {1, 2}}));
}

// Four quarters around (64, 64): portals east (0|3) and west (1|2), walls
// north (0|1) and south (2|3). Lines through the middle point only graze
// it: every line beside them crosses a wall, so the diagonals are hidden.
TEST(SightReject, PortalsMeetingAtAVertexLetNothingThroughThePoint) {
  MapMaker m(4);  // 0 NE, 1 NW, 2 SW, 3 SE
  m.Portal(64, 64, 128, 64, 0, 3), m.Portal(64, 64, 0, 64, 1, 2);
  m.Add(64, 64, 64, 128, 0, 1, false), m.Add(64, 64, 64, 0, 2, 3, false);
  m.Wall(64, 128, 128, 128, 0), m.Wall(128, 64, 128, 128, 0), m.Wall(0, 128, 64, 128, 1), m.Wall(0, 64, 0, 128, 1);
  m.Wall(0, 0, 64, 0, 2), m.Wall(0, 0, 0, 64, 2), m.Wall(64, 0, 128, 0, 3), m.Wall(128, 0, 128, 64, 3);
  EXPECT_EQ(CheckedPairs(m.Finish()), (Pairs{{0, 3}, {1, 2}}));
}

// Squares of sectors 1 to 3 standing free in a big room 0, all their
// sides portals; a solid pillar between 1 and 3. Lines from 1 to 2 are held
// back only by corners of portals, with no wall end anywhere near them.
TEST(SightReject, SectorsStandingFreeInARoomSeeEachOtherPastAPillar) {
  MapMaker m(4);
  m.Wall(0, 0, 512, 0, 0), m.Wall(512, 0, 512, 512, 0), m.Wall(512, 512, 0, 512, 0), m.Wall(0, 512, 0, 0, 0);
  auto square = [&](int x, int y, int sector) {
    m.Portal(x, y, x + 32, y, sector, 0), m.Portal(x + 32, y, x + 32, y + 32, sector, 0);
    m.Portal(x + 32, y + 32, x, y + 32, sector, 0), m.Portal(x, y + 32, x, y, sector, 0);
  };
  square(64, 64, 1), square(400, 300, 2), square(300, 64, 3);
  m.Wall(200, 40, 232, 40, 0), m.Wall(232, 40, 232, 120, 0), m.Wall(232, 120, 200, 120, 0), m.Wall(200, 120, 200, 40, 0);
  EXPECT_EQ(CheckedPairs(m.Finish()), (Pairs{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {2, 3}}));
}

// Broken maps: a sector standing in for another (its linedefs drawn inside
// room 0 with sector 1 on both sides, as levels do for deep water), and two
// portals crossing in the middle of a room.
TEST(SightReject, SectorsStandingInForOthersAndCrossingLinedefs) {
  MapMaker m(3);
  m.Wall(0, 0, 256, 0, 0), m.Wall(256, 0, 256, 112, 0), m.Wall(256, 144, 256, 256, 0), m.Wall(256, 256, 0, 256, 0);
  m.Wall(0, 256, 0, 0, 0), m.Portal(96, 96, 160, 96, 1, 1), m.Portal(160, 96, 160, 160, 1, 1);
  m.Portal(160, 160, 96, 160, 1, 1), m.Portal(96, 160, 96, 96, 1, 1);
  m.Portal(256, 112, 256, 144, 0, 2);
  m.Wall(256, 112, 320, 112, 2), m.Wall(320, 112, 320, 144, 2), m.Wall(256, 144, 320, 144, 2);
  // Lines across the square of sector 1 see it from room 0 and room 2.
  EXPECT_EQ(CheckedPairs(m.Finish()), (Pairs{{0, 1}, {0, 2}, {1, 2}}));

  MapMaker crossing(2);
  crossing.Wall(0, 0, 128, 0, 0), crossing.Wall(128, 0, 128, 128, 0), crossing.Wall(128, 128, 0, 128, 0);
  crossing.Wall(0, 128, 0, 0, 0), crossing.Portal(32, 16, 96, 112, 0, 1), crossing.Portal(32, 112, 96, 16, 0, 1);
  // Lines crossing either portal cross sector 1's and room 0's.
  EXPECT_EQ(CheckedPairs(crossing.Finish()), (Pairs{{0, 1}}));
}

TEST(SightReject, RandomLevelsAgreeWithTheReference) {
  SplitMix random(20261214);
  int hidden = 0, visible = 0, fitting = 0;
  for (int level = 0; level < 400; level++) {
    SCOPED_TRACE(level);
    const bool right_way = level % 4 >= 2;
    const SightMap map = level % 2 ? RandomRoomLevel(random, right_way) : RandomLevel(random, right_way);
    fitting += SectorsFillTheirAreas(map);
    const SightTable fast = SightRejectTable(map, 1);
    const SightTable reference = sight_reference::ReferenceTable(map);
    ASSERT_EQ(VisiblePairs(fast), VisiblePairs(reference));
    const int pairs = map.sector_count * (map.sector_count - 1) / 2;
    hidden += static_cast<int>(fast.HiddenPairs());
    visible += pairs - static_cast<int>(fast.HiddenPairs());
  }
  // Both answers occur often, and both ways of tracing (with the fan and
  // without), or the comparison would prove little.
  EXPECT_GT(hidden, 200);
  EXPECT_GT(visible, 200);
  EXPECT_GT(fitting, 100);
  EXPECT_LT(fitting, 300);
}

}  // namespace
