#include "level/map_writers.h"

#include <cstring>

#include "base/report.h"
#include "level/level.h"
#include "level/lump_bytes.h"
#include "wad/level_lumps.h"

namespace {

constexpr int kNoRecord = 0xFFFF;

template <typename T>
int IndexOr(const T *record) {
  return record ? record->index : kNoRecord;
}

void StoreLump(Level &level, const char *name, const LumpBuffer &buffer) {
  Lump *lump = level.lumps->NewLevelLump(name);
  level.progress.Tick();
  if (!buffer.bytes().empty()) AddToLump(lump, buffer.bytes().data(), buffer.bytes().size());
}

// Fields common to both linedef layouts: the vertices first, sides last.
void PutLineEnds(uint8_t *p, const Linedef *line, int side_offset) {
  PutU16(p, line->start_vertex->index);
  PutU16(p + 2, line->end_vertex->index);
  PutU16(p + 4, line->flags);
  PutU16(p + side_offset, IndexOr(line->right_side));
  PutU16(p + side_offset + 2, IndexOr(line->left_side));
}

void WarnOverflow(Level &level, const char *kind, int count) {
  if (count > 32767) level.report.Warning("Number of %s (%d) has OVERFLOWED the normal limit!\n", kind, count);
}

}  // namespace

void PutSectorLump(Level &level) {
  const auto &sectors = level.sectors;
  LumpBuffer buffer(26, static_cast<size_t>(sectors.count()));
  for (const Sector *s : sectors) {
    uint8_t *p = buffer.NextRecord();
    PutU16(p, s->floor_height);
    PutU16(p + 2, s->ceiling_height);
    std::memcpy(p + 4, s->floor_texture, 8);
    std::memcpy(p + 12, s->ceiling_texture, 8);
    PutU16(p + 20, s->light_level);
    PutU16(p + 22, s->sector_type);
    PutU16(p + 24, s->tag);
  }
  StoreLump(level, "SECTORS", buffer);
  WarnOverflow(level, "sectors", sectors.count());
}

void PutSidedefLump(Level &level) {
  const auto &sidedefs = level.sidedefs;
  LumpBuffer buffer(30, static_cast<size_t>(sidedefs.count()));
  for (const Sidedef *side : sidedefs) {
    uint8_t *p = buffer.NextRecord();
    PutU16(p, side->offset_x);
    PutU16(p + 2, side->offset_y);
    std::memcpy(p + 4, side->upper_texture, 8);
    std::memcpy(p + 12, side->lower_texture, 8);
    std::memcpy(p + 20, side->middle_texture, 8);
    PutU16(p + 28, IndexOr(side->sector));
  }
  StoreLump(level, "SIDEDEFS", buffer);
  WarnOverflow(level, "sidedefs", sidedefs.count());
}

void PutLinedefLump(Level &level) {
  const auto &linedefs = level.linedefs;
  LumpBuffer buffer(14, static_cast<size_t>(linedefs.count()));
  for (const Linedef *line : linedefs) {
    uint8_t *p = buffer.NextRecord();
    PutLineEnds(p, line, 10);
    PutU16(p + 6, line->line_type);
    PutU16(p + 8, line->tag);
  }
  StoreLump(level, "LINEDEFS", buffer);
  WarnOverflow(level, "linedefs", linedefs.count());
}

void PutHexenLinedefLump(Level &level) {
  const auto &linedefs = level.linedefs;
  LumpBuffer buffer(16, static_cast<size_t>(linedefs.count()));
  for (const Linedef *line : linedefs) {
    uint8_t *p = buffer.NextRecord();
    PutLineEnds(p, line, 12);
    p[6] = static_cast<uint8_t>(line->line_type & 0xFF);
    for (int a = 0; a < 5; a++) p[7 + a] = static_cast<uint8_t>(line->hexen_args[a] & 0xFF);
  }
  StoreLump(level, "LINEDEFS", buffer);
  WarnOverflow(level, "linedefs", linedefs.count());
}
