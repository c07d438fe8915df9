#include "reject/sight_reject.h"

#include <algorithm>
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

void TraceFrom(const SightMap &map, int first, int stride, SightTable &table) {
  SightSearch search(map);
  SightTracer tracer(map, table);
  const int points = static_cast<int>(map.points.size());
  for (int u = first; u < points; u += stride)
    for (int w : search.Candidates(u)) tracer.TraceThrough(u, w);
}

}  // namespace

SightTable SightRejectTable(const SightMap &map, int threads) {
  const uint64_t bytes = std::max<uint64_t>(1, SightTable::Bytes(map.sector_count));
  const int parts = static_cast<int>(std::clamp<uint64_t>(kTableMemory / bytes, 1, std::max(threads, 1)));
  std::vector<SightTable> tables(static_cast<size_t>(parts), SightTable(map.sector_count));
  if (parts == 1) {
    TraceFrom(map, 0, 1, tables[0]);
  } else {
    ThreadCrew crew(parts);
    crew.Run(parts, [&](int part) { TraceFrom(map, part, parts, tables[part]); });
  }
  for (int i = 1; i < parts; i++) tables[0].Include(tables[i]);
  return std::move(tables[0]);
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
