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

const Seg *Covered(const CoveringSegs &made, const Vertex *a, const Vertex *b, const CoveringSegs::Sides &sides) {
  return made.Covering(CoveringSegs::StretchOf(a, b), sides);
}

// A seg of a window from (0, 0) to (64, 0), sector a in front and b
// behind, is on record; which later stretches it covers.
TEST(CoveringSegs, AStretchIsCoveredOnlyWithinAnEarlierSegOfItsLineWayAndSides) {
  Sector a{}, b{}, c{};
  Vertex v0{}, v64{};
  v64.x = 64;
  Seg window = SegOf(&v0, &v64, &a);
  const CoveringSegs::Sides sides{&a, &b, true};
  CoveringSegs made(4);
  made.Remember(CoveringSegs::StretchOf(&v0, &v64), &window, sides);

  struct Case {
    const char *what;
    double ax, ay, bx, by;
    CoveringSegs::Sides sides;
    bool covered;
  } cases[] = {
      {"the same ends", 0, 0, 64, 0, sides, true},
      {"a part of it", 16, 0, 48, 0, sides, true},
      {"a part from its start", 0, 0, 16, 0, sides, true},
      {"running past its end", 16, 0, 80, 0, sides, false},
      {"the other way round", 64, 0, 0, 0, sides, false},
      {"facing another sector", 16, 0, 48, 0, {&c, &b, true}, false},
      {"facing no sector", 16, 0, 48, 0, {nullptr, &b, true}, false},
      {"a solid wall over the window", 16, 0, 48, 0, {&a, nullptr, false}, false},
      {"another sector behind", 16, 0, 48, 0, {&a, &c, true}, false},
      {"two sides but no two-sided flag", 16, 0, 48, 0, {&a, &b, false}, false},
      {"a parallel line beside it", 16, 1, 48, 1, sides, false},
      {"a line through its end at a slant", 0, 0, 32, 1, sides, false},
  };
  for (const Case &k : cases) {
    Vertex s{}, e{};
    s.x = k.ax, s.y = k.ay, e.x = k.bx, e.y = k.by;
    EXPECT_EQ(Covered(made, &s, &e, k.sides) == &window, k.covered) << k.what;
  }
}

// A line drawn over a row of shorter ones is covered by them together,
// when they leave no gap.
TEST(CoveringSegs, AStretchIsCoveredBySeveralEarlierSegsEndToEnd) {
  Sector a{};
  const CoveringSegs::Sides wall{&a, nullptr, false};
  Vertex v[5]{};
  for (int i = 0; i < 5; i++) v[i].x = 32 * i;  // 0, 32, 64, 96, 128
  Linedef lines[3]{};
  Seg segs[3];
  const int ends[3][2] = {{1, 2}, {0, 1}, {3, 4}};  // 32-64, 0-32, 96-128
  CoveringSegs made(8);
  for (int i = 0; i < 3; i++) {
    lines[i].index = i;
    segs[i] = SegOf(&v[ends[i][0]], &v[ends[i][1]], &a, &lines[i]);
    made.Remember(CoveringSegs::StretchOf(segs[i].start_vertex, segs[i].end_vertex), &segs[i], wall);
  }
  EXPECT_EQ(Covered(made, &v[0], &v[2], wall), &segs[0]);  // named by the lowest linedef
  EXPECT_EQ(Covered(made, &v[0], &v[3], wall), nullptr);   // 64 to 96 is open
  EXPECT_EQ(Covered(made, &v[1], &v[4], wall), nullptr);
  EXPECT_EQ(Covered(made, &v[3], &v[4], wall), &segs[2]);
}

// Ends that are not whole numbers (text maps) are matched by place alone.
TEST(CoveringSegs, FractionalEndsAreCoveredOnlyByTheSameEnds) {
  Sector a{};
  Vertex p{}, q{};
  p.x = 0.5, q.x = 64.5;
  Seg wall = SegOf(&p, &q, &a);
  const CoveringSegs::Sides sides{&a, nullptr, false};
  CoveringSegs made(4);
  made.Remember(CoveringSegs::StretchOf(&p, &q), &wall, sides);
  Vertex p2 = p, q2 = q, part{};
  part.x = 32.5;
  EXPECT_EQ(Covered(made, &p2, &q2, sides), &wall);
  EXPECT_EQ(Covered(made, &p2, &part, sides), nullptr);
}

}  // namespace
