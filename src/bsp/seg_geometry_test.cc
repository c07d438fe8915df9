/*
 * Checks seg angles, cached line values and the distances taken from them against hand-worked
 * numbers. The RecalcSeg tests build segs in a fresh level and read the cached fields directly.
 * After an end vertex is swapped, RecalcSeg must run before those fields are read again.
 */
#include "bsp/seg_geometry.h"

#include <gtest/gtest.h>

#include "bsp/bsp_fixture_test_util.h"
#include "base/report.h"

using namespace bsp_test;

TEST(AngleOf, CompassPointsAndZeroVector) {
  struct Case {
    // The zero vector gives 270 because AngleOf takes any dx of 0 whose dy is not positive as
    // south.
    double dx, dy, angle;
  } cases[] = {
      {1, 0, 0}, {0, 5, 90}, {-1, 0, 180}, {0, -5, 270}, {1, -1, 315}, {0, 0, 270},
  };
  for (const Case &c : cases) EXPECT_EQ(AngleOf(c.dx, c.dy), c.angle) << c.dx << "," << c.dy;
}

TEST(AngleOf, StaysBelow360JustUnderTheAxis) {
  // The raw angle is about -5.7e-11 degrees, still large enough to survive adding 360 without
  // rounding up to it.
  double a = AngleOf(1, -1e-12);
  EXPECT_GE(a, 0);
  EXPECT_LT(a, 360);
  EXPECT_GT(a, 359.99);
}

TEST(RecalcSeg, EastGoingSeg) {
  TestHost host;
  TestLevel test(host);
  Seg *seg = AddSeg(test, {0, 0}, {10, 0});
  EXPECT_EQ(seg->p_length, 10);
  EXPECT_EQ(seg->angle, 0);
  EXPECT_EQ(seg->cross_offset, 0);
  EXPECT_EQ(seg->along_offset, 0);
  EXPECT_EQ(PerpDistance(seg, 5, -2), 2);   // right
  EXPECT_EQ(PerpDistance(seg, 5, 3), -3);   // left
  EXPECT_EQ(AlongDistance(seg, 7, 100), 7);
}

TEST(RecalcSeg, SouthGoingSeg) {
  TestHost host;
  TestLevel test(host);
  Seg *seg = AddSeg(test, {64, 64}, {64, 0});
  EXPECT_EQ(seg->angle, 270);
  // With deltas (0, -64) this is 64 * 0 - 64 * -64.
  EXPECT_EQ(seg->cross_offset, 4096);
  EXPECT_EQ(seg->along_offset, 4096);
  EXPECT_EQ(PerpDistance(seg, 0, 32), 64);  // west of a south-going line is its right
  EXPECT_EQ(AlongDistance(seg, 0, 32), 32);
}

TEST(RecalcSeg, MovingAnEndRecomputesEverythingButKeepsLinks) {
  TestHost host;
  TestLevel test(host);
  Linedef line{};
  Seg *seg = AddSeg(test, {0, 0}, {10, 0}, &line);
  Seg *twin = AddSeg(test, {10, 0}, {0, 0}, &line);
  seg->twin = twin;
  seg->end_vertex = AddVertex(test, 0, 20);
  RecalcSeg(seg);
  EXPECT_EQ(seg->end_x, 0);
  EXPECT_EQ(seg->end_y, 20);
  EXPECT_EQ(seg->p_length, 20);
  EXPECT_EQ(seg->angle, 90);
  EXPECT_EQ(seg->cross_offset, 0);
  EXPECT_EQ(seg->along_offset, 0);
  seg->start_vertex = AddVertex(test, 3, 4);
  RecalcSeg(seg);
  // The seg now runs from (3,4) to (0,20), so its deltas are (-3, 16), giving -60 here and -55
  // below.
  EXPECT_EQ(seg->cross_offset, 4 * -3 - 3 * 16);
  EXPECT_EQ(seg->along_offset, -(3 * -3) - 4 * 16);
  EXPECT_EQ(seg->origin_linedef, &line);
  EXPECT_EQ(seg->twin, twin);
}

TEST(RecalcSeg, ZeroLengthIsAnInternalError) {
  TestHost host;
  TestLevel test(host);
  Seg *seg = AddSeg(test, {0, 0}, {10, 0});
  // Sharing one vertex makes both deltas 0, so SetSegLine fails on the length.
  seg->end_vertex = seg->start_vertex;
  EXPECT_FATAL(host, RecalcSeg(seg));
  EXPECT_NE(host.fatal.find("INTERNAL ERROR: *** Seg 0x"), std::string::npos) << host.fatal;
  EXPECT_NE(host.fatal.find(" has zero p_length. ***"), std::string::npos) << host.fatal;
}
