#include "level/map_readers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/report.h"
#include "level/level.h"
#include "level/lump_bytes.h"
#include "level/map_layouts.h"
#include "wad/level_lumps.h"

namespace {

// The whole records of a map lump; bytes past the last whole record are
// ignored. A missing lump or one without a single record ends the run.
struct MapLump {
  const uint8_t *data;
  int count;
  int size;
  const uint8_t *Record(int n) const { return data + static_cast<size_t>(n) * size; }
};

MapLump OpenMapLump(const Lump *lump, int record_size, const char *missing_text) {
  size_t length = 0;
  if (lump) {
    // Never read past the bytes actually held, whatever the directory says.
    length = std::min(static_cast<size_t>(std::max(lump->length, 0)), lump->data.size());
  }
  int count = static_cast<int>(length / static_cast<size_t>(record_size));
  if (!lump || count == 0) FailFatal("%s", missing_text);
  return MapLump{lump->data.data(), count, record_size};
}

// Side numbers are unsigned, 0xFFFF meaning none, as limit-removing engines
// read them, so a big level keeps sidedefs 32768 and up. A number from
// 32768 that names no sidedef is the negative "none" of the vanilla reading.
Sidedef *ResolveSide(Level &level, int number) {
  if (number == 0xFFFF) return nullptr;
  if (number >= 0x8000 && number >= level.sidedefs.count()) return nullptr;
  return level.SidedefAt(number);
}

// Counts the linedef's references and sets the flags every layout shares.
void FinishLinedef(Level &level, Linedef *line, const uint8_t *p, const LineEnds &at) {
  // Resolve both ends before counting, so a bad number leaves no count behind.
  Vertex *v_start = level.VertexAt(ReadU16(p + at.start));
  Vertex *v_end = level.VertexAt(ReadU16(p + at.end));
  v_start->ref_count++;
  v_end->ref_count++;
  line->start_vertex = v_start;
  line->end_vertex = v_end;

  line->is_zero_length = (std::fabs(v_start->x - v_end->x) < LINE_TOLERANCE &&
                          std::fabs(v_start->y - v_end->y) < LINE_TOLERANCE)
                             ? 1
                             : 0;
  line->is_two_sided = (line->flags & 0x0004) ? 1 : 0;

  line->right_side = ResolveSide(level, ReadU16(p + at.right));
  line->left_side = ResolveSide(level, ReadU16(p + at.left));
  for (Sidedef *side : {line->right_side, line->left_side}) {
    if (!side) continue;
    side->ref_count++;
    if (line->line_type > 0) side->used_by_special |= 1;
  }
}

}  // namespace

void ReadVertices(Level &level, const Lump *vertexes) {
  MapLump lump = OpenMapLump(vertexes, VertexLayout::kSize, "Couldn't find any Vertices");
  for (int i = 0; i < lump.count; i++) {
    const uint8_t *p = lump.Record(i);
    Vertex *v = level.AllocVertex();
    v->x = ReadS16(p + VertexLayout::kX);
    v->y = ReadS16(p + VertexLayout::kY);
    v->index = i;
  }
  level.normal_vertex_count = level.vertices.count();
  level.gl_vertex_count = 0;
}

void ReadSectors(Level &level, const Lump *sectors) {
  MapLump lump = OpenMapLump(sectors, SectorLayout::kSize, "Couldn't find any Sectors");
  for (int i = 0; i < lump.count; i++) {
    Sector *s = level.AllocSector();
    ReadPlainFields<Sector>(lump.Record(i), SectorLayout::kFields, *s);
    s->special_tag = (s->tag >= 900 && s->tag <= 999) ? 1 : 0;
    s->index = i;
  }
}

void ReadSidedefs(Level &level, const Lump *sidedefs) {
  MapLump lump = OpenMapLump(sidedefs, SidedefLayout::kSize, "Couldn't find any Sidedefs");
  for (int i = 0; i < lump.count; i++) {
    const uint8_t *p = lump.Record(i);
    Sidedef *side = level.AllocSidedef();
    int sector = ReadU16(p + SidedefLayout::kSector);
    if (sector != 0xFFFF) {
      side->sector = level.SectorAt(sector);
      side->sector->ref_count++;
    }
    ReadPlainFields<Sidedef>(p, SidedefLayout::kFields, *side);
    side->index = i;
  }
}

void ReadLinedefs(Level &level, const Lump *linedefs) {
  MapLump lump = OpenMapLump(linedefs, LinedefLayout::kSize, "Couldn't find any Linedefs");
  for (int i = 0; i < lump.count; i++) {
    const uint8_t *p = lump.Record(i);
    Linedef *line = level.AllocLinedef();
    ReadPlainFields<Linedef>(p, LinedefLayout::kFields, *line);
    line->keep_whole = (line->tag >= 900 && line->tag <= 999) ? 1 : 0;
    line->index = i;
    FinishLinedef(level, line, p, LinedefLayout::kEnds);
  }
}

void ReadHexenLinedefs(Level &level, const Lump *linedefs) {
  MapLump lump = OpenMapLump(linedefs, HexenLinedefLayout::kSize, "Couldn't find any Linedefs");
  for (int i = 0; i < lump.count; i++) {
    const uint8_t *p = lump.Record(i);
    Linedef *line = level.AllocLinedef();
    ReadPlainFields<Linedef>(p, HexenLinedefLayout::kFields, *line);
    for (int a = 0; a < 5; a++) line->hexen_args[a] = p[HexenLinedefLayout::kArgs + a];
    line->index = i;
    FinishLinedef(level, line, p, HexenLinedefLayout::kEnds);
  }
}
