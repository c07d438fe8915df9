// The line-of-sight REJECT on every level of the Freedoom and FreeDM WADs:
// a symmetric table that hides no sector from itself, and no pair that a
// sample sight line joins. Sight lines are drawn between random points of
// portals two sectors apart, checked exactly against every linedef on a
// grid 1024 times finer, without the engine's code.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "level/level.h"
#include "level/map_readers.h"
#include "real_wads.h"
#include "reject/sight_map.h"
#include "reject/sight_reject.h"
#include "split_mix.h"
#include "test_host.h"
#include "test_wad.h"
#include "wad/level_lumps.h"
#include "wad_fixture.h"

namespace {

constexpr int64_t kFine = 1024;

struct FinePoint {
  int64_t x, y;
};

int Side(FinePoint a, FinePoint b, FinePoint c) {
  const __int128 cross = static_cast<__int128>(b.x - a.x) * (c.y - a.y) - static_cast<__int128>(b.y - a.y) * (c.x - a.x);
  return cross > 0 ? 1 : cross < 0 ? -1 : 0;
}

// A random point inside a portal, on the fine grid.
FinePoint PointOn(const SightMap &map, const SightLine &line, SplitMix &random) {
  const SightPoint &a = map.points[line.a], &b = map.points[line.b];
  const int64_t k = random.Between(1, kFine - 1);
  return {a.x * kFine + k * (b.x - a.x), a.y * kFine + k * (b.y - a.y)};
}

enum class Sample { Clear, Blocked, Grazing };

// Whether the segment from p to q (inside portals first and last) crosses
// a wall, or passes through a linedef end.
Sample Check(const SightMap &map, FinePoint p, FinePoint q, int first, int last) {
  for (int i = 0; i < static_cast<int>(map.lines.size()); i++) {
    if (i == first || i == last) continue;
    const SightPoint &a = map.points[map.lines[i].a], &b = map.points[map.lines[i].b];
    const FinePoint fa{a.x * kFine, a.y * kFine}, fb{b.x * kFine, b.y * kFine};
    const int sa = Side(p, q, fa), sb = Side(p, q, fb);
    const int sp = Side(fa, fb, p), sq = Side(fa, fb, q);
    if (sa == sb && sa != 0) continue;
    if (sp == sq && sp != 0) continue;
    if (sa == 0 || sb == 0 || sp == 0 || sq == 0) return Sample::Grazing;
    if (!map.lines[i].portal) return Sample::Blocked;
  }
  return Sample::Clear;
}

int OtherSide(const SightLine &line, int sector) { return line.front == sector ? line.back : line.front; }

// A random portal of the sector, or -1.
int PortalOf(const SightMap &map, int sector, SplitMix &random) {
  const std::vector<int> &lines = map.sector_lines[sector];
  for (int tries = 0; tries < 8 && !lines.empty(); tries++) {
    const int line = lines[static_cast<size_t>(random.Between(0, static_cast<int64_t>(lines.size()) - 1))];
    if (map.lines[line].portal) return line;
  }
  return -1;
}

class SightRejectRealLevels : public ::testing::TestWithParam<const char *> {};

TEST_P(SightRejectRealLevels, TablesAreSymmetricAndHideNoSampledSightLine) {
  REQUIRE_REAL_WAD(path, GetParam());
  TestHost host;
  TestWad wad(host);
  ASSERT_EQ(wad.Load(path.c_str()), 0);
  SplitMix random(22);
  uint64_t pairs = 0, hidden = 0;
  int levels = 0, sampled = 0;
  while (TestLevel *test = wad.NextLevel()) {
    levels++;
    SCOPED_TRACE(test->level.name());
    ReadVertices(test->level, test->lumps->Find("VERTEXES"));
    ReadSectors(test->level, test->lumps->Find("SECTORS"));
    ReadSidedefs(test->level, test->lumps->Find("SIDEDEFS"));
    ReadLinedefs(test->level, test->lumps->Find("LINEDEFS"));
    SightMap map;
    ASSERT_TRUE(MakeSightMap(test->level, map));
    const SightTable table = SightRejectTable(map, 2);
    const int n = map.sector_count;
    const std::vector<uint8_t> lump = table.RejectBytes();
    auto hides = [&](int a, int b) {
      const uint64_t bit = static_cast<uint64_t>(a) * static_cast<uint64_t>(n) + static_cast<uint64_t>(b);
      return (lump[bit / 8] >> (bit % 8)) & 1;
    };
    for (int a = 0; a < n; a++) {
      ASSERT_FALSE(hides(a, a)) << a;
      for (int b = 0; b < a; b++) ASSERT_EQ(hides(a, b), hides(b, a)) << a << " " << b;
    }
    pairs += static_cast<uint64_t>(n) * static_cast<uint64_t>(n - 1) / 2;
    hidden += table.HiddenPairs();

    std::vector<int> portals;
    for (int i = 0; i < static_cast<int>(map.lines.size()); i++)
      if (map.lines[i].portal) portals.push_back(i);
    for (int s = 0; s < 400 && !portals.empty(); s++) {
      const int first = portals[static_cast<size_t>(random.Between(0, static_cast<int64_t>(portals.size()) - 1))];
      const SightLine &p1 = map.lines[first];
      const int sector = random.Between(0, 1) ? p1.front : p1.back;
      const int middle = PortalOf(map, sector, random);
      if (middle < 0) continue;
      const int last = PortalOf(map, OtherSide(map.lines[middle], sector), random);
      if (last < 0 || last == first) continue;
      const SightLine &p2 = map.lines[last];
      if (Check(map, PointOn(map, p1, random), PointOn(map, p2, random), first, last) != Sample::Clear) continue;
      sampled++;
      for (int a : {p1.front, p1.back})
        for (int b : {p2.front, p2.back}) EXPECT_FALSE(hides(a, b)) << "sectors " << a << " and " << b;
    }
    if (HasFailure()) break;
  }
  EXPECT_GT(levels, 0);
  EXPECT_GT(sampled, 50 * levels);  // enough clear samples to mean something
  RecordProperty("hidden_pairs_percent_x10", static_cast<int>(hidden * 1000 / (pairs ? pairs : 1)));
  std::printf("%s: %llu of %llu sector pairs hidden, %d sight lines sampled\n", GetParam(),
              static_cast<unsigned long long>(hidden), static_cast<unsigned long long>(pairs), sampled);
}

INSTANTIATE_TEST_SUITE_P(Freedoom, SightRejectRealLevels, REAL_WADS, RealWadTestName);

}  // namespace
