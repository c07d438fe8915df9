#include "bsp/sector_divider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bsp/split_partition.h"
#include "bsp/tree_fixture_test_util.h"

namespace {

class SectorDividerTest : public TreeFixture {
 protected:
  // Signed distance of (x, y) from the divider's line, positive on its right.
  static double Side(const SectorDivider &d, double x, double y) {
    return ((x - d.x) * d.dy - (y - d.y) * d.dx) / std::sqrt(double(d.dx) * d.dx + double(d.dy) * d.dy);
  }
};

// A line of sector B on both sides standing in sector A, beside a wall of
// A that faces it across a strip: whatever the line's direction, a line
// through whole points parts the two, the stray line behind it.
TEST_F(SectorDividerTest, AStrayLineIsCutOffByAWholeLineBesideIt) {
  struct Case {
    int x, y, dx, dy;
  } cases[] = {{0, 0, 64, 0}, {10, 20, 0, -64}, {-100, 40, 56, 40}, {300, -7, -18, 66}, {5, 5, 65, -10}};
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dx << "," << c.dy);
    StartAgain();
    Sector *a = NewSector(), *b = NewSector();
    // The strip lies on the stray line's right: (dy, -dx) across it.
    const int ax = c.x + c.dy / 8, ay = c.y - c.dx / 8;
    Linedef *stray = Wall(c.x, c.y, c.x + c.dx, c.y + c.dy, b, b);
    Linedef *wall = Wall(ax + c.dx, ay + c.dy, ax, ay, a);
    const std::vector<const Seg *> segs = {SideSeg(stray, 0), SideSeg(wall, 0)};
    ASSERT_TRUE(FacesSeveralSectors(segs));

    SectorDivider divider;
    ASSERT_TRUE(FindSectorDivider(segs, &divider));
    EXPECT_LE(std::abs(divider.x), 32767);
    EXPECT_LE(std::abs(divider.y), 32767);
    const double stray_side = Side(divider, c.x, c.y);
    EXPECT_EQ(Side(divider, c.x + c.dx, c.y + c.dy), stray_side) << "parallel to the stray line";
    for (double end : {Side(divider, ax, ay), Side(divider, ax + c.dx, ay + c.dy)})
      EXPECT_LT(end * stray_side, 0) << "the wall lies across the divider";
    EXPECT_GT(std::fabs(stray_side), LINE_TOLERANCE);
  }
}

// Two collinear lines of different sectors over one stretch: no line parts
// them without splitting one.
TEST_F(SectorDividerTest, LinesOfTwoSectorsOverOneStretchHaveNoDivider) {
  Sector *a = NewSector(), *b = NewSector();
  Linedef *one = Wall(0, 0, 64, 0, a);
  Linedef *other = Wall(0, 0, 64, 0, b);
  const std::vector<const Seg *> segs = {SideSeg(one, 0), SideSeg(other, 0)};
  ASSERT_TRUE(FacesSeveralSectors(segs));
  SectorDivider divider;
  EXPECT_FALSE(FindSectorDivider(segs, &divider));
}

// A one-sided line standing inside a room cuts into the room's walls when
// drawn on, though no wall lies wholly behind it: the search passes it
// over, the leaf's last partition takes it.
TEST_F(SectorDividerTest, AOneSidedLineInsideARoomDividesIt) {
  Sector *room = NewSector();
  Wall(0, 0, 0, 128, room);
  Wall(0, 128, 128, 128, room);
  Wall(128, 128, 128, 0, room);
  Wall(128, 0, 0, 0, room);
  Linedef *inside = Wall(40, 40, 90, 61, room);
  std::vector<const Seg *> segs;
  Seg *expected = nullptr;
  for (Linedef *line : test().level.linedefs) {
    segs.push_back(SideSeg(line, 0));
    if (line == inside) expected = const_cast<Seg *>(segs.back());
  }
  EXPECT_EQ(ChooseSplittingPartition(segs, 7), expected);

  // Without it the room is convex: nothing to divide.
  segs.pop_back();
  EXPECT_EQ(ChooseSplittingPartition(segs, 7), nullptr);
}

}  // namespace
