#include "level/polyobj.h"

#include <cmath>

#include "base/report.h"
#include "level/level.h"
#include "level/lump_bytes.h"
#include "wad/level_lumps.h"

namespace {

constexpr int kThingSize = 20;

// Every linedef with a side facing the sector becomes costly to split, so
// the polyobject's home stays in one piece.
void ClaimSector(Level &level, const Sector *sector) {
  for (Linedef *line : level.linedefs) {
    if ((line->right_side && line->right_side->sector == sector) ||
        (line->left_side && line->left_side->sector == sector))
      line->keep_whole = 1;
  }
}

void ClaimSideSector(Level &level, const Sidedef *side) {
  if (side && side->sector) ClaimSector(level, side->sector);
}

}  // namespace

void ScanPolyobjSpots(Level &level, const Lump *things, Report &report) {
  const Lump *lump = things;
  if (!lump) return;
  size_t count = lump->data.size() / kThingSize;
  for (size_t i = 0; i < count; i++) {
    const uint8_t *p = lump->data.data() + i * kThingSize;
    int type = ReadU16(p + 10);
    if (type == 3001 || type == 3002) ClaimPolyobjSector(level, ReadS16(p + 2), ReadS16(p + 4), report);
  }
}

// The sector around the spot is found from the nearest linedef crossing the
// horizontal line through it, and the side of that linedef facing the spot.
void ClaimPolyobjSector(Level &level, double x, double y, Report &report) {
  const Linedef *best = nullptr;
  double best_dist = 999999.0;

  for (const Linedef *line : level.linedefs) {
    double x1 = line->start_vertex->x, y1 = line->start_vertex->y;
    double x2 = line->end_vertex->x, y2 = line->end_vertex->y;
    if (std::fabs(y2 - y1) < LINE_TOLERANCE) continue;
    constexpr double e = LINE_TOLERANCE;
    if ((y1 + e < y && y2 + e < y) || (y1 - e > y && y2 - e > y)) continue;
    double cx = x1 + (x2 - x1) * (y - y1) / (y2 - y1);
    double d = cx - x;
    if (std::fabs(d) < std::fabs(best_dist)) {
      best = line;
      best_dist = d;
    }
  }

  if (!best) {
    report.Warning("Bad polyobj thing at (%1.0f,%1.0f).\n", x, y);
    return;
  }
  if (std::fabs(best_dist) < LINE_TOLERANCE) {
    // The spot lies on the linedef: both of its sectors are claimed.
    ClaimSideSector(level, best->left_side);
    ClaimSideSector(level, best->right_side);
    return;
  }
  // The spot is left of a linedef that runs upwards and crosses east of it.
  bool upwards = best->start_vertex->y <= best->end_vertex->y;
  const Sidedef *side = (upwards == (best_dist > 0)) ? best->left_side : best->right_side;
  if (!side || !side->sector) {
    report.Warning("Invalid Polyobj thing at (%1.0f,%1.0f).\n", x, y);
    return;
  }
  ClaimSector(level, side->sector);
}
