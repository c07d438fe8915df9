#include "reject/sight_reject.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "base/thread_crew.h"
#include "reject/reject.h"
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

// Ticks every this many points, from the calling thread only.
constexpr int kPointsPerTick = 64;

void TraceFrom(const SightMap &map, int first, int stride, SightTable &table, Progress *progress) {
  SightSearch search(map);
  SightTracer tracer(map, table);
  std::vector<Toward> rays;
  std::vector<int> nearest;
  const int points = static_cast<int>(map.points.size());
  for (int u = first; u < points; u += stride) {
    if (progress && (u / stride) % kPointsPerTick == 0) progress->Tick();
    for (int w : NearestOnEachRay(map, u, search.Candidates(u), rays, nearest)) tracer.TraceThrough(u, w);
  }
}

}  // namespace

SightTable SightRejectTable(const SightMap &map, int threads, Progress *progress) {
  const uint64_t bytes = std::max<uint64_t>(1, SightTable::Bytes(map.sector_count));
  const int parts = static_cast<int>(std::clamp<uint64_t>(kTableMemory / bytes, 1, std::max(threads, 1)));
  std::vector<SightTable> tables(static_cast<size_t>(parts), SightTable(map.sector_count));
  if (parts == 1) {
    TraceFrom(map, 0, 1, tables[0], progress);
  } else {
    ThreadCrew crew(parts);
    crew.Run(parts, [&](int part) { TraceFrom(map, part, parts, tables[part], part == 0 ? progress : nullptr); });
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
