/*
 * Turns the finished normal nodes into one run of bytes: vertices, seg counts of the subsectors,
 * segs, nodes. Each section opens with its count and carries no offsets, so the sections must be
 * appended in exactly this order. Records refer to each other by number, and a vertex's number is
 * implied by its position, which is why the vertex order is checked while writing. XnodLump puts
 * the magic in front and compresses the body when asked.
 */
#include "bsp/xnod_writer.h"

#include "bsp/node_fields.h"
#include "bsp/node_writers.h"
#include "base/deflate.h"
#include "base/report.h"
#include "level/level.h"

namespace {

// The split vertices: every normal vertex past the map's own, in number order.
void PutNewVertices(BspBuild &bsp, std::vector<uint8_t> &bytes, int map_vertices) {
  AppendU32(bytes, static_cast<uint32_t>(bsp.level().normal_vertex_count - map_vertices));
  int number = 0;
  for (const Vertex *vertex : bsp.level().vertices) {
    if (IsGLVertex(*vertex)) continue;
    // The number itself is not stored, so a gap or swap here would silently attach segs to the
    // wrong vertices.
    if (vertex->index != number) FailInternal("XNOD vertex %d out of order", vertex->index);
    // The map's own vertices are counted but not written. With map_vertices 2 and three normal
    // vertices, 0 and 1 are passed over, 2 is written, and number ends at 3.
    if (number++ < map_vertices) continue;
    Record<8> record;
    record.Put32(FixedPoint(vertex->x)).Put32(FixedPoint(vertex->y));
    record.AppendTo(bytes);
  }
  // The count went out ahead of the records, so a shortfall would make a reader take the following
  // section for vertices.
  if (number != bsp.level().normal_vertex_count)
    FailInternal("XNOD vertices miscounted (%d != %d)", number, bsp.level().normal_vertex_count);
}

uint32_t NormalVertexNumber(const Vertex *vertex) {
  // GL vertices are numbered from a counter of their own, so their index would name some unrelated
  // normal vertex.
  if (IsGLVertex(*vertex)) FailInternal("XNOD seg uses GL vertex %d", vertex->index);
  return static_cast<uint32_t>(vertex->index);
}

void PutSegRecords(BspBuild &bsp, std::vector<uint8_t> &bytes) {
  AppendU32(bytes, static_cast<uint32_t>(bsp.next_seg_index));
  // Minisegs have no linedef, and this record has no value to say so: the lambda reads
  // seg->linedef unconditionally, which makes WallsOnly necessary.
  AppendSegRecords(bsp, bytes, SegsWritten::WallsOnly, "XNOD segs",
                   [](const Seg *seg, std::vector<uint8_t> &out) {
                     Record<11> record;
                     record.Put32(NormalVertexNumber(seg->start_vertex));
                     record.Put32(NormalVertexNumber(seg->end_vertex));
                     record.Put16(seg->linedef->index).Put8(seg->side);
                     record.AppendTo(out);
                   });
}

}  // namespace

std::vector<uint8_t> XnodBody(BspBuild &bsp, const std::vector<Node *> &order, int map_vertices) {
  std::vector<uint8_t> bytes;
  AppendU32(bytes, static_cast<uint32_t>(map_vertices));
  PutNewVertices(bsp, bytes, map_vertices);
  AppendSubsectorSegCounts(bsp, bytes);
  PutSegRecords(bsp, bytes);
  AppendU32(bytes, static_cast<uint32_t>(order.size()));
  for (const Node *node : order) WideNodeRecord(node).AppendTo(bytes);
  // The same warnings, in the same order, as the classic lumps give.
  WarnVanillaOverflow(bsp, "segs", bsp.next_seg_index);
  WarnVanillaOverflow(bsp, "subsectors", bsp.subsectors.count());
  WarnVanillaOverflow(bsp, "nodes", static_cast<int>(order.size()));
  return bytes;
}

std::vector<uint8_t> XnodLump(BspBuild &bsp, const std::vector<Node *> &order, int map_vertices,
                              bool compress) {
  bsp.progress().Tick();
  std::vector<uint8_t> body = XnodBody(bsp, order, map_vertices);
  const char *magic = compress ? "ZNOD" : "XNOD";
  std::vector<uint8_t> bytes(magic, magic + 4);
  // The magic stays outside the compressed stream, so a reader can tell the two kinds apart before
  // inflating.
  if (compress) body = DeflateStream(body);
  bytes.insert(bytes.end(), body.begin(), body.end());
  bsp.progress().Tick();
  return bytes;
}
