/*
 * Turns the level's record arrays back into lump bytes, the reverse of the map readers. Each
 * function walks one array in order, takes a zeroed record from a LumpBuffer, fills the plain
 * fields from the shared layout table and writes links as the index of the record pointed to.
 * Those indexes must therefore match the order of the arrays before anything is written. Too large
 * a count brings a warning, but the lump is still returned whole.
 */
#include "level/map_writers.h"

#include "base/report.h"
#include "level/level.h"
#include "level/lump_bytes.h"
#include "level/map_layouts.h"

namespace {

constexpr int kNoRecord = 0xFFFF;

template <typename T>
int IndexOr(const T *record) {
  // PutU16 later keeps 16 bits, so 65534 is the last index that can be told apart from none.
  return record ? record->index : kNoRecord;
}

void PutLineEnds(uint8_t *p, const Linedef *line, const LineEnds &at) {
  // Both vertices must be set, as they are used without a check; either side may be null.
  PutU16(p + at.start, line->start_vertex->index);
  PutU16(p + at.end, line->end_vertex->index);
  PutU16(p + at.right, IndexOr(line->right_side));
  PutU16(p + at.left, IndexOr(line->left_side));
}

void WarnOverflow(Report &report, const char *kind, int count) {
  // 32767 passes silently and 32768 is the first count to warn.
  if (count > 32767) report.Warning("Number of %s (%d) has OVERFLOWED the normal limit!\n", kind, count);
}

}  // namespace

std::vector<uint8_t> SectorLump(const Level &level, Report &report) {
  const auto &sectors = level.sectors;
  LumpBuffer buffer(SectorLayout::kSize, static_cast<size_t>(sectors.count()));
  for (const Sector *s : sectors) WritePlainFields<Sector>(*s, SectorLayout::kFields, buffer.NextRecord());
  WarnOverflow(report, "sectors", sectors.count());
  return buffer.Take();
}

std::vector<uint8_t> SidedefLump(const Level &level, Report &report) {
  const auto &sidedefs = level.sidedefs;
  LumpBuffer buffer(SidedefLayout::kSize, static_cast<size_t>(sidedefs.count()));
  for (const Sidedef *side : sidedefs) {
    uint8_t *p = buffer.NextRecord();
    WritePlainFields<Sidedef>(*side, SidedefLayout::kFields, p);
    // The sector number is not in the field table. Left out, the zeroed record would name sector
    // 0.
    PutU16(p + SidedefLayout::kSector, IndexOr(side->sector));
  }
  WarnOverflow(report, "sidedefs", sidedefs.count());
  return buffer.Take();
}

std::vector<uint8_t> LinedefLump(const Level &level, Report &report) {
  const auto &linedefs = level.linedefs;
  LumpBuffer buffer(LinedefLayout::kSize, static_cast<size_t>(linedefs.count()));
  for (const Linedef *line : linedefs) {
    uint8_t *p = buffer.NextRecord();
    // The ends fill bytes 0-3 and 10-13 and the table fills 4-9, so neither call overwrites the
    // other.
    PutLineEnds(p, line, LinedefLayout::kEnds);
    WritePlainFields<Linedef>(*line, LinedefLayout::kFields, p);
  }
  WarnOverflow(report, "linedefs", linedefs.count());
  return buffer.Take();
}

std::vector<uint8_t> HexenLinedefLump(const Level &level, Report &report) {
  const auto &linedefs = level.linedefs;
  LumpBuffer buffer(HexenLinedefLayout::kSize, static_cast<size_t>(linedefs.count()));
  for (const Linedef *line : linedefs) {
    uint8_t *p = buffer.NextRecord();
    PutLineEnds(p, line, HexenLinedefLayout::kEnds);
    // The type is a single byte here, so 256 would be written as 0, and the tag is not stored at
    // all.
    WritePlainFields<Linedef>(*line, HexenLinedefLayout::kFields, p);
    // The five arguments take bytes 7 to 11, between the type at 6 and the right side at 12.
    for (int a = 0; a < 5; a++)
      p[HexenLinedefLayout::kArgs + a] = static_cast<uint8_t>(line->hexen_args[a] & 0xFF);
  }
  WarnOverflow(report, "linedefs", linedefs.count());
  return buffer.Take();
}
