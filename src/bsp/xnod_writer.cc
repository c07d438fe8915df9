#include "bsp/xnod_writer.h"

#include "bsp/node_fields.h"
#include "bsp/node_writers.h"
#include "base/deflate.h"
#include "base/report.h"
#include "level/level.h"
#include "wad/level_lumps.h"

namespace {

// The split vertices: every normal vertex past the map's own, in number order.
void PutNewVertices(std::vector<uint8_t> &bytes, int map_vertices) {
  const Level &level = CurrentLevel();
  AppendU32(bytes, static_cast<uint32_t>(level.normal_vertex_count - map_vertices));
  int number = 0;
  for (const Vertex *vertex : level.vertices) {
    if (IsGLVertex(*vertex)) continue;
    if (vertex->index != number) FailInternal("XNOD vertex %d out of order", vertex->index);
    if (number++ < map_vertices) continue;
    Record<8> record;
    record.Put32(FixedPoint(vertex->x)).Put32(FixedPoint(vertex->y));
    record.AppendTo(bytes);
  }
  if (number != level.normal_vertex_count)
    FailInternal("XNOD vertices miscounted (%d != %d)", number, level.normal_vertex_count);
}

uint32_t NormalVertexNumber(const Vertex *vertex) {
  if (IsGLVertex(*vertex)) FailInternal("XNOD seg uses GL vertex %d", vertex->index);
  return static_cast<uint32_t>(vertex->index);
}

void PutSegRecords(std::vector<uint8_t> &bytes) {
  SortSegsByIndex();
  const Level &level = CurrentLevel();
  AppendU32(bytes, static_cast<uint32_t>(level.next_seg_index));
  int count = 0;
  for (const Seg *seg : level.segs) {
    if (!seg->linedef || seg->collapsed) continue;
    Record<11> record;
    record.Put32(NormalVertexNumber(seg->start_vertex));
    record.Put32(NormalVertexNumber(seg->end_vertex));
    record.Put16(seg->linedef->index).Put8(seg->side);
    record.AppendTo(bytes);
    count++;
  }
  if (count != level.next_seg_index)
    FailInternal("XNOD segs miscounted (%d != %d)", count, level.next_seg_index);
}

}  // namespace

std::vector<uint8_t> XnodBody(const std::vector<Node *> &order, int map_vertices) {
  std::vector<uint8_t> bytes;
  AppendU32(bytes, static_cast<uint32_t>(map_vertices));
  PutNewVertices(bytes, map_vertices);
  AppendSubsectorSegCounts(bytes);
  PutSegRecords(bytes);
  AppendU32(bytes, static_cast<uint32_t>(order.size()));
  for (const Node *node : order) WideNodeRecord(node).AppendTo(bytes);
  // The same warnings, in the same order, as the classic lumps give.
  const Level &level = CurrentLevel();
  WarnVanillaOverflow("segs", level.next_seg_index);
  WarnVanillaOverflow("subsectors", level.subsectors.count());
  WarnVanillaOverflow("nodes", static_cast<int>(order.size()));
  return bytes;
}

void PutXnodLumps(const std::vector<Node *> &order, int map_vertices, bool compress) {
  NewLevelLump("SEGS");
  NewLevelLump("SSECTORS");
  Tick();
  std::vector<uint8_t> body = XnodBody(order, map_vertices);
  Lump *lump = NewLevelLump("NODES");
  if (compress) {
    AddToLump(lump, "ZNOD", 4);
    body = DeflateStream(body);
  } else {
    AddToLump(lump, "XNOD", 4);
  }
  AddToLump(lump, body.data(), body.size());
  Tick();
}
