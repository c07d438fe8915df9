#include "reject/sight_reject.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <vector>

#include "base/thread_crew.h"
#include "reject/reject.h"
#include "reject/sight_flow.h"
#include "reject/sight_flow_fit.h"
#include "reject/sight_reach.h"
#include "reject/sight_search.h"
#include "reject/sight_tracer.h"
#include "wad/level_lumps.h"

namespace {

// Each thread's table is as big as the lump's bits in 64-bit words; past
// this the threads would cost more memory than they save time.
constexpr uint64_t kTableMemory = uint64_t{1} << 28;
// The chain search keeps a row of sector bits per directed portal; a map
// that would need more keeps the traced table.
constexpr uint64_t kFlowMemory = uint64_t{1} << 30;
// Steps a directed portal's search may take in each round; 0 for no limit.
constexpr uint64_t kBudgets[] = {32, 256, 2048, 16384, 0};

struct Toward {
  int64_t dx, dy, steps;  // the direction in lowest terms, and how many of it
  int point;
};

// Points on one ray from u share their line, and the stretch that reaches
// the farther one holds the nearer: tracing the nearest covers them all.
std::vector<int> &NearestOnEachRay(const SightMap &map, int u, const std::vector<int> &points,
                                   std::vector<Toward> &rays, std::vector<int> &nearest) {
  rays.clear();
  for (int w : points) {
    int64_t dx = map.points[w].x - map.points[u].x, dy = map.points[w].y - map.points[u].y;
    const int64_t g = std::gcd(dx, dy);
    rays.push_back({dx / g, dy / g, g, w});
  }
  std::sort(rays.begin(), rays.end(), [](const Toward &a, const Toward &b) {
    if (a.dx != b.dx) return a.dx < b.dx;
    if (a.dy != b.dy) return a.dy < b.dy;
    return a.steps < b.steps;
  });
  nearest.clear();
  for (size_t i = 0; i < rays.size(); i++)
    if (i == 0 || rays[i].dx != rays[i - 1].dx || rays[i].dy != rays[i - 1].dy) nearest.push_back(rays[i].point);
  return nearest;
}

void TraceFrom(const SightMap &map, int first, int stride, SightTable &table) {
  SightSearch search(map);
  SightTracer tracer(map, table);
  std::vector<Toward> rays;
  std::vector<int> nearest;
  const int points = static_cast<int>(map.points.size());
  for (int u = first; u < points; u += stride)
    for (int w : NearestOnEachRay(map, u, search.Candidates(u), rays, nearest)) tracer.TraceThrough(u, w);
}

// Runs work(part, table) for each part on its own table, merged by a bitwise
// or: the same table whatever the number of parts.
// A sector sees what the searches from its portals, either way, found.
SightTable TableOf(const SightMap &map, const SightReach &reach, const SightPortalRows &rows) {
  SightTable table(map.sector_count);
  for (int sector = 0; sector < map.sector_count; sector++)
    for (int line : map.sector_lines[sector])
      for (int way = 0; way < 2; way++) {
        const int directed = reach.Directed(line, way);
        if (directed < 0) continue;
        const uint64_t *row = rows.Finished(directed);
        for (size_t i = 0; i < rows.Words(); i++)
          for (uint64_t bits = row[i]; bits; bits &= bits - 1)
            table.MarkVisible(sector, static_cast<int>(64 * i) + std::countr_zero(bits));
      }
  return table;
}

template <typename Work>
SightTable InParts(const SightMap &map, int threads, Work work) {
  const uint64_t bytes = std::max<uint64_t>(1, SightTable::Bytes(map.sector_count));
  const int parts = static_cast<int>(std::clamp<uint64_t>(kTableMemory / bytes, 1, std::max(threads, 1)));
  std::vector<SightTable> tables(static_cast<size_t>(parts), SightTable(map.sector_count));
  if (parts == 1) {
    work(0, 1, tables[0]);
  } else {
    ThreadCrew crew(parts);
    crew.Run(parts, [&](int part) { work(part, parts, tables[part]); });
  }
  for (int i = 1; i < parts; i++) tables[0].Include(tables[i]);
  return std::move(tables[0]);
}

}  // namespace

SightTable SightTracedTable(const SightMap &map, int threads) {
  return InParts(map, threads, [&](int first, int stride, SightTable &table) { TraceFrom(map, first, stride, table); });
}

SightTable SightRejectTable(const SightMap &map, int threads) {
  if (!FlowFits(map) || SightPortalRows::Bytes(map) > kFlowMemory) return SightTracedTable(map, threads);
  const SightReach reach(map);
  SightPortalRows rows(reach, map.sector_count);
  const int directed = reach.DirectedCount();
  const int parts = std::clamp(threads, 1, std::max(directed, 1));
  // Searches that stop early where others found less go first: a search
  // cut off by a budget keeps what it found and is run again, with a bigger
  // one, once more searches are finished.
  std::vector<std::vector<int>> left(static_cast<size_t>(parts));
  for (int d = 0; d < directed; d++) left[static_cast<size_t>(d % parts)].push_back(d);
  std::vector<SightFlow> flows(static_cast<size_t>(parts), SightFlow(map, reach, rows));
  ThreadCrew crew(parts);
  for (uint64_t budget : kBudgets) {
    crew.Run(parts, [&](int part) {
      std::vector<int> &mine = left[static_cast<size_t>(part)];
      std::vector<int> still;
      for (int d : mine)
        if (!flows[static_cast<size_t>(part)].From(d, budget)) still.push_back(d);
      mine.swap(still);
    });
  }
  return TableOf(map, reach, rows);
}

void BuildSightReject(Level &level, int threads) {
  level.progress.Tick();
  SightMap map;
  if (!MakeSightMap(level, map)) {
    BuildSimpleReject(level);
    return;
  }
  SightTable table = SightRejectTable(map, threads);
  std::vector<uint8_t> bytes = table.RejectBytes();
  AddToLump(level.lumps->NewLevelLump("REJECT"), bytes.data(), bytes.size());
  const uint64_t n = static_cast<uint64_t>(map.sector_count);
  const uint64_t pairs = n * (n - (n > 0 ? 1 : 0)) / 2;
  const uint64_t hidden = table.HiddenPairs();
  // Tenths of a percent in whole numbers, rounded down.
  const uint64_t tenths = pairs == 0 ? 0 : hidden * 1000 / pairs;
  level.report.Message("Added full reject lump: %llu of %llu sector pairs hidden (%llu.%llu%%)\n",
                       static_cast<unsigned long long>(hidden), static_cast<unsigned long long>(pairs),
                       static_cast<unsigned long long>(tenths / 10), static_cast<unsigned long long>(tenths % 10));
}
