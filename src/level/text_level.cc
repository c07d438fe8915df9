/*
 * Turns a TEXTMAP lump into the level's records. ReadTextLevel has the text parsed into a
 * TextLevel, ends the run if that fails, and hands the result to LoadTextRecords. That adds
 * vertices, sectors, sidedefs and linedefs in this order, since later records point to earlier
 * ones, and counts each reference as it is made. In Hexen-style levels the polyobject spots come
 * last, because claiming a sector marks lines that must already be there.
 */
#include "level/text_level.h"

#include <cmath>
#include <string>
#include <string_view>

#include "base/report.h"
#include "level/level.h"
#include "level/polyobj.h"
#include "level/textmap_reader.h"
#include "wad/level_lumps.h"

namespace {

// Doom's convention: a line tagged 900 to 999 is costly to split.
bool KeepWholeTag(int tag) { return tag >= 900 && tag <= 999; }

// Polyobject spawn spots in the Hexen and the ZDoom numbering.
bool IsPolyobjSpawn(int type) {
  return type == 3001 || type == 3002 || type == 9301 || type == 9302 || type == 9303;
}

// A negative number stands for a missing side and gives null, which the callers test for.
Sidedef *SideOrNone(Level &level, int number) {
  return number < 0 ? nullptr : level.SidedefAt(number);
}

void LoadLinedef(Level &level, const TextLinedef &text, int index, bool hexen_style) {
  Linedef *line = level.AllocLinedef();
  line->start_vertex = level.VertexAt(text.v1);
  line->end_vertex = level.VertexAt(text.v2);
  line->start_vertex->ref_count++;
  line->end_vertex->ref_count++;
  line->right_side = SideOrNone(level, text.side_front);
  line->left_side = SideOrNone(level, text.side_back);
  for (Sidedef *side : {line->right_side, line->left_side}) {
    if (!side) continue;
    side->ref_count++;
    if (text.special > 0) side->used_by_special |= 1;
  }
  line->is_two_sided = line->left_side ? 1 : 0;
  // Each axis is checked on its own, so both differences must be below the tolerance.
  line->is_zero_length =
      (std::fabs(line->start_vertex->x - line->end_vertex->x) < LINE_TOLERANCE &&
       std::fabs(line->start_vertex->y - line->end_vertex->y) < LINE_TOLERANCE)
          ? 1
          : 0;
  line->line_type = text.special;
  // In a Hexen-style level the id is not taken as a tag, so an id of 950 leaves keep_whole at 0;
  // otherwise it gives tag 950 and keep_whole 1.
  line->tag = hexen_style ? 0 : text.id;
  line->keep_whole = KeepWholeTag(line->tag) ? 1 : 0;
  line->hexen_args[0] = text.arg0;
  line->index = index;
}

}  // namespace

void LoadTextRecords(Level &level, const TextLevel &text, Report &report) {
  for (size_t i = 0; i < text.vertices.size(); i++) {
    Vertex *vertex = level.AllocVertex();
    vertex->x = text.vertices[i].x;
    vertex->y = text.vertices[i].y;
    vertex->index = static_cast<int>(i);
  }
  level.normal_vertex_count = level.vertices.count();
  level.gl_vertex_count = 0;
  for (int i = 0; i < text.sector_count; i++) level.AllocSector()->index = i;
  for (size_t i = 0; i < text.sidedefs.size(); i++) {
    Sidedef *side = level.AllocSidedef();
    side->sector = level.SectorAt(text.sidedefs[i].sector);
    side->sector->ref_count++;
    side->index = static_cast<int>(i);
  }
  for (size_t i = 0; i < text.linedefs.size(); i++)
    LoadLinedef(level, text.linedefs[i], static_cast<int>(i), text.hexen_style);
  level.is_hexen = text.hexen_style ? 1 : 0;
  if (!text.hexen_style) return;
  for (const TextThing &thing : text.things)
    if (IsPolyobjSpawn(thing.type)) ClaimPolyobjSector(level, thing.x, thing.y, report);
}

void ReadTextLevel(Level &level, const Lump *textmap, Report &report) {
  const Lump *lump = textmap;
  if (!lump) FailFatal("Level %s has no TEXTMAP", level.name().c_str());
  // A view into the lump's bytes, not a copy, so the lump must stay unchanged while it is parsed.
  std::string_view text(reinterpret_cast<const char *>(lump->data.data()),
                        static_cast<size_t>(lump->length));
  TextLevel parsed;
  std::string error;
  if (!ReadTextmap(text, level.name(), &parsed, &error)) FailFatal("%s", error.c_str());
  // One warning covers the whole level: it names the first odd key and gives the number of them.
  if (parsed.odd_keys > 0)
    report.MinorWarning(
        "TEXTMAP of %s, %s is no key name: kept as an unknown key (%d such in the level)\n",
        level.name().c_str(), parsed.first_odd_key.c_str(), parsed.odd_keys);
  LoadTextRecords(level, parsed, report);
}
