#include "bsp/covering_segs.h"

#include <gtest/gtest.h>

namespace {

Seg SegOf(Vertex *start, Vertex *end, Sector *sector, Linedef *line = nullptr) {
  Seg seg{};
  seg.start_vertex = start;
  seg.end_vertex = end;
  seg.sector = sector;
  seg.linedef = line;
  return seg;
}

// A seg of a room wall from (0, 0) to (64, 0) facing sector a is on record;
// which later stretches it covers.
TEST(CoveringSegs, AStretchIsCoveredOnlyWithinAnEarlierSegOfItsLineWayAndSector) {
  Sector a{}, b{};
  Vertex v0{}, v64{};
  v64.x = 64;
  Seg wall = SegOf(&v0, &v64, &a);
  CoveringSegs made(4);
  made.Remember(&wall);

  struct Case {
    const char *what;
    double ax, ay, bx, by;
    const Sector *sector;
    bool covered;
  } cases[] = {
      {"the same ends", 0, 0, 64, 0, &a, true},
      {"a part of it", 16, 0, 48, 0, &a, true},
      {"a part from its start", 0, 0, 16, 0, &a, true},
      {"running past its end", 16, 0, 80, 0, &a, false},
      {"the other way round", 64, 0, 0, 0, &a, false},
      {"facing another sector", 16, 0, 48, 0, &b, false},
      {"facing no sector", 16, 0, 48, 0, nullptr, false},
      {"a parallel line beside it", 16, 1, 48, 1, &a, false},
      {"a line through its end at a slant", 0, 0, 32, 1, &a, false},
  };
  for (const Case &c : cases) {
    Vertex s{}, e{};
    s.x = c.ax, s.y = c.ay, e.x = c.bx, e.y = c.by;
    EXPECT_EQ(made.Covering(&s, &e, c.sector) == &wall, c.covered) << c.what;
  }
}

// A line drawn over a row of shorter ones is covered by them together,
// when they leave no gap.
TEST(CoveringSegs, AStretchIsCoveredBySeveralEarlierSegsEndToEnd) {
  Sector a{};
  Vertex v[5]{};
  for (int i = 0; i < 5; i++) v[i].x = 32 * i;  // 0, 32, 64, 96, 128
  Linedef lines[3]{};
  Seg segs[3];
  const int ends[3][2] = {{1, 2}, {0, 1}, {3, 4}};  // 32-64, 0-32, 96-128
  CoveringSegs made(8);
  for (int i = 0; i < 3; i++) {
    lines[i].index = i;
    segs[i] = SegOf(&v[ends[i][0]], &v[ends[i][1]], &a, &lines[i]);
    made.Remember(&segs[i]);
  }
  EXPECT_EQ(made.Covering(&v[0], &v[2], &a), &segs[0]);  // named by the lowest linedef
  EXPECT_EQ(made.Covering(&v[0], &v[3], &a), nullptr);   // 64 to 96 is open
  EXPECT_EQ(made.Covering(&v[1], &v[4], &a), nullptr);
  EXPECT_EQ(made.Covering(&v[3], &v[4], &a), &segs[2]);
}

// Ends that are not whole numbers (text maps) are matched by place alone.
TEST(CoveringSegs, FractionalEndsAreCoveredOnlyByTheSameEnds) {
  Sector a{};
  Vertex p{}, q{};
  p.x = 0.5, q.x = 64.5;
  Seg wall = SegOf(&p, &q, &a);
  CoveringSegs made(4);
  made.Remember(&wall);
  Vertex p2 = p, q2 = q, part{};
  part.x = 32.5;
  EXPECT_EQ(made.Covering(&p2, &q2, &a), &wall);
  EXPECT_EQ(made.Covering(&p2, &part, &a), nullptr);
}

}  // namespace
