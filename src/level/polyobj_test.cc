#include "level/polyobj.h"

#include <gtest/gtest.h>

#include "base/report.h"
#include "level/test_map_test_util.h"
#include "test_host.h"
#include "test_level.h"

namespace {

struct PolyobjTest : testing::Test {
  TestHost host;
  TestMap map{host};

  // An upright wall at x from y 0 to 256, with a sidedef facing each sector
  // given (none for a missing side).
  Linedef *Wall(double x, Sector *right, Sector *left, bool upwards = true) {
    Vertex *a = map.AddVertex(x, 0);
    Vertex *b = map.AddVertex(x, 256);
    if (!upwards) std::swap(a, b);
    return map.AddLine(a, b, right ? map.AddSide(right) : nullptr,
                       left ? map.AddSide(left) : nullptr);
  }
  Linedef *Floor(double y, Sector *right) {
    return map.AddLine(map.AddVertex(0, y), map.AddVertex(256, y), map.AddSide(right));
  }
};

TEST_F(PolyobjTest, SpotInsideARoomClaimsTheRoom) {
  Sector *room = map.AddSector();
  Sector *outside = map.AddSector();
  Linedef *west = Wall(0, room, nullptr);             // runs north, room on its right (east)
  Linedef *east = Wall(256, room, nullptr, false);    // runs south, room on its right (west)
  Linedef *far = Wall(600, outside, nullptr, false);
  Linedef *south = Floor(0, room);

  ClaimPolyobjSector(map.level(), 100, 128, host.report);

  EXPECT_EQ(west->keep_whole, 1);
  EXPECT_EQ(east->keep_whole, 1);
  EXPECT_EQ(south->keep_whole, 1);  // horizontal, but a line of the claimed sector
  EXPECT_EQ(far->keep_whole, 0);
  EXPECT_EQ(host.report.serious_warnings(), 0);
}

TEST_F(PolyobjTest, HorizontalLinesOnlyCannotPlaceTheSpot) {
  Floor(0, map.AddSector());
  Floor(256, map.AddSector());
  ClaimPolyobjSector(map.level(), 10, -20, host.report);
  EXPECT_EQ(host.AllMessages(), "Warning: Bad polyobj thing at (10,-20).\n");
  EXPECT_EQ(host.report.serious_warnings(), 1);
  EXPECT_EQ(map.level().LinedefAt(0)->keep_whole, 0);
}

TEST_F(PolyobjTest, SpotOnALineClaimsBothSidesSilently) {
  Sector *a = map.AddSector();
  Sector *b = map.AddSector();
  Linedef *between = Wall(100, a, b);
  Linedef *of_a = Wall(300, a, nullptr);
  Linedef *of_b = Wall(-300, b, nullptr);
  ClaimPolyobjSector(map.level(), 99.999, 50, host.report);
  EXPECT_EQ(between->keep_whole, 1);
  EXPECT_EQ(of_a->keep_whole, 1);
  EXPECT_EQ(of_b->keep_whole, 1);

  // One side missing: the other is still claimed, and nothing is reported.
  map.StartAgain();
  Sector *c = map.AddSector();
  Linedef *one_sided = Wall(100, c, nullptr);
  ClaimPolyobjSector(map.level(), 100.001, 50, host.report);
  EXPECT_EQ(one_sided->keep_whole, 1);
  EXPECT_EQ(host.messages.size(), 0u);
}

TEST_F(PolyobjTest, EqualDistancesKeepTheEarlierLine) {
  Sector *west_sector = map.AddSector();
  Sector *east_sector = map.AddSector();
  Linedef *west = Wall(0, west_sector, nullptr);
  Linedef *east = Wall(256, east_sector, nullptr, false);
  ClaimPolyobjSector(map.level(), 128, 128, host.report);
  EXPECT_EQ(west->keep_whole, 1);
  EXPECT_EQ(east->keep_whole, 0);
}

TEST_F(PolyobjTest, MissingSideFacingTheSpotIsInvalid) {
  Wall(0, nullptr, map.AddSector());  // the spot east of it faces the missing right side
  ClaimPolyobjSector(map.level(), 64, 32, host.report);
  EXPECT_EQ(host.AllMessages(), "Warning: Invalid Polyobj thing at (64,32).\n");
  EXPECT_EQ(map.level().LinedefAt(0)->keep_whole, 0);
}

TEST_F(PolyobjTest, LinesAboveOrBelowTheSpotAreIgnored) {
  Sector *near_sector = map.AddSector();
  Sector *far_sector = map.AddSector();
  // Close in x but entirely above the spot's horizontal line.
  Linedef *above = map.AddLine(map.AddVertex(10, 300), map.AddVertex(10, 400),
                               map.AddSide(near_sector));
  Linedef *far = Wall(200, far_sector, nullptr, false);
  ClaimPolyobjSector(map.level(), 0, 100, host.report);
  EXPECT_EQ(above->keep_whole, 0);
  EXPECT_EQ(far->keep_whole, 1);
}

}  // namespace
