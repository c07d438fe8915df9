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

// A ray from u: its direction in lowest terms, turned into the upper half
// (y > 0, or along +x) with `opposite` saying so, and how many of it to
// the point.
struct Toward {
  int64_t dx, dy, steps;
  bool opposite;
  int point;
  bool SameRay(const Toward &other) const { return dx == other.dx && dy == other.dy && opposite == other.opposite; }
};

// Points on one ray from u share their line, and the stretch that reaches
// the farther one holds the nearer: tracing the nearest covers them all.
// The rays come in half-turn order (what the fan asks in), a direction
// before its opposite.
std::vector<int> &NearestOnEachRay(const SightMap &map, int u, const std::vector<int> &points,
                                   std::vector<Toward> &rays, std::vector<int> &nearest) {
  rays.clear();
  for (int w : points) {
    int64_t dx = map.points[w].x - map.points[u].x, dy = map.points[w].y - map.points[u].y;
    const int64_t g = std::gcd(dx, dy);
    const bool opposite = dy < 0 || (dy == 0 && dx < 0);
    rays.push_back({opposite ? -dx / g : dx / g, opposite ? -dy / g : dy / g, g, opposite, w});
  }
  std::sort(rays.begin(), rays.end(), [](const Toward &a, const Toward &b) {
    const int64_t turn = a.dx * b.dy - a.dy * b.dx;
    if (turn != 0) return turn > 0;
    if (a.opposite != b.opposite) return b.opposite;
    return a.steps < b.steps;
  });
  nearest.clear();
  for (size_t i = 0; i < rays.size(); i++)
    if (i == 0 || !rays[i].SameRay(rays[i - 1])) nearest.push_back(rays[i].point);
  return nearest;
}

// Ticks every this many points, from the calling thread only.
constexpr int kPointsPerTick = 64;

// The fan's focus at u (sight_fan.h): where no wall ends, the sectors of
// the lines ending there; where one does, none (every pair counts).
const std::vector<int> &FocusAt(const SightMap &map, int u, std::vector<int> &focus) {
  focus.clear();
  for (int index : map.point_lines[u]) {
    const SightLine &line = map.lines[index];
    if (!line.portal) {
      focus.clear();
      return focus;
    }
    for (int sector : {line.front, line.back})
      if (std::find(focus.begin(), focus.end(), sector) == focus.end()) focus.push_back(sector);
  }
  return focus;
}

// With `fan` (the map's sectors fill their areas), a trace the fan shows
// can mark no pair that counts is not made.
void TraceFrom(const SightMap &map, bool fan, int first, int stride, SightTable &table, Progress *progress) {
  SightSearch search(map, fan);
  SightTracer tracer(map, table);
  SightFan seen(map.sector_count, table);
  std::vector<Toward> rays;
  std::vector<int> nearest, focus;
  const int points = static_cast<int>(map.points.size());
  for (int u = first; u < points; u += stride) {
    if (progress && (u / stride) % kPointsPerTick == 0) progress->Tick();
    NearestOnEachRay(map, u, search.Candidates(u), rays, nearest);
    if (fan) seen.Start(search, FocusAt(map, u, focus));
    for (int w : nearest) {
      if (fan && seen.AllSeen(map.points[w].x - map.points[u].x, map.points[w].y - map.points[u].y)) continue;
      if (tracer.TraceThrough(u, w) && fan) seen.Recount();
    }
  }
}

}  // namespace

SightTable SightRejectTable(const SightMap &map, int threads, Progress *progress) {
  SightTable table(map.sector_count);
  const bool fan = SectorsFillTheirAreas(map);
  const int parts = std::max(threads, 1);
  if (parts == 1) {
    TraceFrom(map, fan, 0, 1, table, progress);
  } else {
    ThreadCrew crew(parts);
    crew.Run(parts, [&](int part) { TraceFrom(map, fan, part, parts, table, part == 0 ? progress : nullptr); });
  }
  return table;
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
