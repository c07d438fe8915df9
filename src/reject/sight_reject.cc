#include "reject/sight_reject.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "base/thread_crew.h"
#include "reject/reject.h"
#include "reject/sight_areas.h"
#include "reject/sight_fan.h"
#include "reject/sight_search.h"
#include "reject/sight_tracer.h"
#include "wad/level_lumps.h"

namespace {

// Each thread's table is as big as the lump's bits in 64-bit words; past
// this the threads would cost more memory than they save time.
constexpr uint64_t kTableMemory = uint64_t{1} << 28;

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
  // In half-turn order (what the fan asks in), a direction before its
  // opposite, nearest first along each.
  std::sort(rays.begin(), rays.end(), [](const Toward &a, const Toward &b) {
    if (HalfTurnBefore(a.dx, a.dy, b.dx, b.dy)) return true;
    if (HalfTurnBefore(b.dx, b.dy, a.dx, a.dy)) return false;
    if (a.dx != b.dx || a.dy != b.dy) return a.dy > 0 || (a.dy == 0 && a.dx > 0);
    return a.steps < b.steps;
  });
  nearest.clear();
  for (size_t i = 0; i < rays.size(); i++)
    if (i == 0 || rays[i].dx != rays[i - 1].dx || rays[i].dy != rays[i - 1].dy) nearest.push_back(rays[i].point);
  return nearest;
}

// Ticks every this many points, from the calling thread only.
constexpr int kPointsPerTick = 64;

// With `fan`, a trace the fan shows can mark nothing new is not made.
void TraceFrom(const SightMap &map, bool fan, int first, int stride, SightTable &table, Progress *progress) {
  SightSearch search(map);
  SightTracer tracer(map, table);
  SightFan seen(map.sector_count, table);
  std::vector<Toward> rays;
  std::vector<int> nearest;
  const int points = static_cast<int>(map.points.size());
  for (int u = first; u < points; u += stride) {
    if (progress && (u / stride) % kPointsPerTick == 0) progress->Tick();
    NearestOnEachRay(map, u, search.Candidates(u), rays, nearest);
    if (fan) seen.Start(search);
    for (int w : nearest) {
      if (fan && seen.AllSeen(map.points[w].x - map.points[u].x, map.points[w].y - map.points[u].y)) continue;
      if (tracer.TraceThrough(u, w) && fan) seen.Recount();
    }
  }
}

}  // namespace

SightTable SightRejectTable(const SightMap &map, int threads, Progress *progress) {
  const uint64_t bytes = std::max<uint64_t>(1, SightTable::Bytes(map.sector_count));
  const int parts = static_cast<int>(std::clamp<uint64_t>(kTableMemory / bytes, 1, std::max(threads, 1)));
  std::vector<SightTable> tables(static_cast<size_t>(parts), SightTable(map.sector_count));
  const bool fan = SectorsFillTheirAreas(map);
  if (parts == 1) {
    TraceFrom(map, fan, 0, 1, tables[0], progress);
  } else {
    ThreadCrew crew(parts);
    crew.Run(parts, [&](int part) { TraceFrom(map, fan, part, parts, tables[part], part == 0 ? progress : nullptr); });
  }
  for (int i = 1; i < parts; i++) tables[0].Include(tables[i]);
  return std::move(tables[0]);
}

std::vector<uint8_t> BuildSightReject(Level &level, int threads, Report &report, Progress &progress) {
  progress.Tick();
  SightMap map;
  if (!MakeSightMap(level, map)) return BuildSimpleReject(level, report, progress);
  SightTable table = SightRejectTable(map, threads, &progress);
  std::vector<uint8_t> bytes = table.RejectBytes();
  const uint64_t n = static_cast<uint64_t>(map.sector_count);
  const uint64_t pairs = n * (n - (n > 0 ? 1 : 0)) / 2;
  const uint64_t hidden = table.HiddenPairs();
  // Tenths of a percent in whole numbers, rounded down.
  const uint64_t tenths = pairs == 0 ? 0 : hidden * 1000 / pairs;
  report.Message("Added full reject lump: %llu of %llu sector pairs hidden (%llu.%llu%%)\n",
                       static_cast<unsigned long long>(hidden), static_cast<unsigned long long>(pairs),
                       static_cast<unsigned long long>(tenths / 10), static_cast<unsigned long long>(tenths % 10));
  return bytes;
}
