#include "reject/sight_fan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "reject/sight_areas.h"
#include "reject/sight_levels_test_util.h"
#include "reject/sight_reject.h"
#include "reject/sight_search.h"
#include "reject/sight_table.h"
#include "split_mix.h"

namespace {

// The plain reading: the sectors with an arc holding d or −d, every two of
// them seen (with a focus, every two of which one is in it).
bool AllSeenByHand(const SightSearch &search, const SightTable &table, const std::vector<int> &focus, int64_t dx,
                   int64_t dy) {
  auto in_focus = [&](int sector) { return std::find(focus.begin(), focus.end(), sector) != focus.end(); };
  std::vector<int> holding;
  for (int sector : search.Reached())
    for (const SightArc &arc : search.ArcsOf(sector))
      if (ArcHolds(arc, dx, dy) || ArcHolds(arc, -dx, -dy)) {
        holding.push_back(sector);
        break;
      }
  for (size_t i = 0; i < holding.size(); i++)
    for (size_t j = i + 1; j < holding.size(); j++)
      if ((focus.empty() || in_focus(holding[i]) || in_focus(holding[j])) && !table.Visible(holding[i], holding[j]))
        return false;
  return true;
}

// Every direction from each point to the others, in half-turn order, asked
// of the fan and worked out by hand, on tables that see some of the pairs;
// now and then a pair is marked during the sweep and the fan recounts.
// Every other point has the sectors of its lines as the focus.
TEST(SightFan, AgreesWithTheArcsReadOneByOne) {
  SplitMix random(20261215);
  int seen = 0, unseen = 0;
  for (int level = 0; level < 40; level++) {
    SCOPED_TRACE(level);
    const SightMap map = level % 2 ? sight_levels::RandomRoomLevel(random, true) : sight_levels::RandomLevel(random, true);
    ASSERT_TRUE(SectorsFillTheirAreas(map));
    const SightTable exact = SightRejectTable(map, 1);
    SightTable table(map.sector_count);
    for (int a = 0; a < map.sector_count; a++)
      for (int b = a + 1; b < map.sector_count; b++)
        if (exact.Visible(a, b) && random.Between(0, 3) != 0) table.MarkVisible(a, b);
    SightSearch search(map, true);
    SightFan fan(map.sector_count, table);
    const int points = static_cast<int>(map.points.size());
    for (int u = 0; u < points; u++) {
      search.Candidates(u);
      std::vector<int> focus;
      if (u % 2)
        for (int line : map.point_lines[u])
          for (int sector : {map.lines[line].front, map.lines[line].back})
            if (sector >= 0 && std::find(focus.begin(), focus.end(), sector) == focus.end()) focus.push_back(sector);
      fan.Start(search, focus);
      std::vector<int> others;
      for (int w = 0; w < points; w++)
        if (w != u) others.push_back(w);
      auto delta = [&](int w, bool y) { return y ? map.points[w].y - map.points[u].y : map.points[w].x - map.points[u].x; };
      std::stable_sort(others.begin(), others.end(), [&](int a, int b) {
        return HalfTurnBefore(delta(a, false), delta(a, true), delta(b, false), delta(b, true));
      });
      for (int w : others) {
        const bool answer = fan.AllSeen(delta(w, false), delta(w, true));
        ASSERT_EQ(answer, AllSeenByHand(search, table, focus, delta(w, false), delta(w, true)));
        (answer ? seen : unseen)++;
        if (random.Between(0, 15) == 0) {
          table.MarkVisible(static_cast<int>(random.Between(0, map.sector_count - 1)),
                            static_cast<int>(random.Between(0, map.sector_count - 1)));
          fan.Recount();
        }
      }
    }
  }
  EXPECT_GT(seen, 1000);
  EXPECT_GT(unseen, 1000);
}

}  // namespace
