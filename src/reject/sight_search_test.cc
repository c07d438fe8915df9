#include "reject/sight_search.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

SightArc Arc(int64_t rx, int64_t ry, int64_t lx, int64_t ly) { return {rx, ry, lx, ly, false}; }

// Joining two arcs must keep exactly their union, or refuse: the search
// keeps a sector's directions as joined arcs, and a direction lost or
// gained there changes which points are traced. Each case is checked on
// 64 directions around the circle and on the four ends themselves.
TEST(SightSearch, JoinedArcsHoldExactlyTheUnion) {
  struct Case {
    const char *what;
    SightArc a, b;
    bool joins;
  };
  const Case cases[] = {
      {"overlapping", Arc(10, 0, 10, 10), Arc(10, 5, 0, 10), true},
      {"overlapping, the other way round", Arc(10, 5, 0, 10), Arc(10, 0, 10, 10), true},
      {"one inside the other", Arc(10, -10, -9, 10), Arc(10, 1, 1, 10), true},
      {"touching at an end", Arc(10, 0, 0, 10), Arc(0, 10, -10, 10), true},
      {"one direction inside an arc", Arc(10, -10, 10, 10), Arc(10, 3, 10, 3), true},
      {"the same single direction", Arc(3, 4, 3, 4), Arc(6, 8, 6, 8), true},
      {"apart", Arc(10, 0, 10, 1), Arc(-10, 0, -10, -1), false},
      {"a single direction and its opposite", Arc(1, 0, 1, 0), Arc(-1, 0, -1, 0), false},
      {"the union exactly half a turn", Arc(10, 0, 0, 10), Arc(0, 10, -10, 0), false},
      {"the union over half a turn", Arc(10, -1, 1, 10), Arc(0, 10, -10, -1), false},
      {"one of them every direction", SightArc(), Arc(1, 0, 0, 1), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SightArc out = Arc(7, 7, 7, 7);
    ASSERT_EQ(JoinArcs(c.a, c.b, out), c.joins);
    if (!c.joins) {
      EXPECT_EQ(out.rx, 7);  // untouched
      continue;
    }
    auto check = [&](int64_t dx, int64_t dy) {
      EXPECT_EQ(ArcHolds(out, dx, dy), ArcHolds(c.a, dx, dy) || ArcHolds(c.b, dx, dy)) << dx << "," << dy;
    };
    for (int k = 0; k < 64; k++) {
      // Whole directions around the square of side 32: every slope step.
      const int side = k / 16, at = k % 16;
      const int64_t s = 2 * at - 16;
      const int64_t dx = side == 0 ? 16 : side == 1 ? -s : side == 2 ? -16 : s;
      const int64_t dy = side == 0 ? s : side == 1 ? 16 : side == 2 ? -s : -16;
      check(dx, dy);
    }
    for (const SightArc *arc : {&c.a, &c.b}) {
      check(arc->rx, arc->ry);
      check(arc->lx, arc->ly);
    }
  }
}

}  // namespace
