/*
 * Writes GL nodes as a single lump. ZdoomGLLump picks the form from the nodes and the linedef
 * count, has ZdoomGLBody append vertices, seg counts, segs and nodes in that fixed order, then
 * compresses the body if asked and puts the magic in front. The form decides the width of a seg's
 * linedef number and the layout of a node, so the same form must reach the magic and the body.
 * Vertices share one number range, with the map's own first and the GL ones after them.
 */
#include "bsp/zdoom_gl_writer.h"

#include <cmath>

#include "bsp/node_fields.h"
#include "base/deflate.h"
#include "base/report.h"
#include "level/level.h"

namespace {

// With 100 map vertices, map vertex 3 stays 3 and GL vertex 3 becomes 103. A normal vertex
// numbered 100 or more would collide with the GL range, so it is refused.
uint32_t VertexNumber(const Vertex *vertex, int map_vertices) {
  if (!IsGLVertex(*vertex)) {
    if (vertex->index >= map_vertices)
      FailInternal("GL seg uses vertex %d past the map's %d", vertex->index, map_vertices);
    return static_cast<uint32_t>(vertex->index);
  }
  return static_cast<uint32_t>(map_vertices) + static_cast<uint32_t>(vertex->index);
}

void PutGLVertices(BspBuild &bsp, std::vector<uint8_t> &bytes, int map_vertices) {
  // For the map's own vertices just the count is written; coordinates follow for the GL ones
  // alone.
  AppendU32(bytes, static_cast<uint32_t>(map_vertices));
  AppendU32(bytes, static_cast<uint32_t>(bsp.level().gl_vertex_count));
  int count = 0;
  for (const Vertex *vertex : bsp.level().vertices) {
    if (!IsGLVertex(*vertex)) continue;
    // A GL vertex is found by its position in this list, so position and index have to agree.
    if (vertex->index != count) FailInternal("GL vertex %d out of order", vertex->index);
    Record<8> record;
    record.Put32(FixedPoint(vertex->x)).Put32(FixedPoint(vertex->y));
    record.AppendTo(bytes);
    count++;
  }
  if (count != bsp.level().gl_vertex_count)
    FailInternal("GL vertices miscounted (%d != %d)", count, bsp.level().gl_vertex_count);
}

void PutSegRecords(BspBuild &bsp, std::vector<uint8_t> &bytes, ZdoomGLForm form, int map_vertices) {
  AppendU32(bytes, static_cast<uint32_t>(bsp.next_seg_index));
  AppendSegRecords(bsp, bytes, SegsWritten::WithMinisegs, "GL segs",
                   [&](const Seg *seg, std::vector<uint8_t> &out) {
                     // A negative partner means the seg has none, which is stored as all ones.
                     int partner = PartnerNumber(seg);
                     AppendU32(out, VertexNumber(seg->start_vertex, map_vertices));
                     AppendU32(out, partner < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(partner));
                     if (form == ZdoomGLForm::Xgln) {
                       Record<2> linedef;
                       // 0xFFFF says "no linedef"; ChooseZdoomGLForm leaves this form before a
                       // real linedef could have that number.
                       linedef.Put16(seg->linedef ? seg->linedef->index : 0xFFFF);
                       linedef.AppendTo(out);
                     } else {
                       AppendU32(out, seg->linedef ? static_cast<uint32_t>(seg->linedef->index)
                                                   : 0xFFFFFFFFu);
                     }
                     out.push_back(static_cast<uint8_t>(seg->side));
                   });
}

// XGL3 keeps the partition's fractions; a very long line is halved as in
// the 16-bit forms, so that its delta fits too.
void PutFixedNode(std::vector<uint8_t> &bytes, const Node *node) {
  // Halving both parts keeps the partition's direction: a dx of 40000 becomes 20000, below the
  // 32768 where signed 16.16 ends.
  double half = node->long_partition ? 0.5 : 1.0;
  Record<40> record;
  record.Put32(FixedPoint(node->line_x)).Put32(FixedPoint(node->line_y));
  record.Put32(FixedPoint(node->line_dx * half)).Put32(FixedPoint(node->line_dy * half));
  PutBounds(record, node->right.bounds);
  PutBounds(record, node->left.bounds);
  Record<32> wide = WideNodeRecord(node);
  std::vector<uint8_t> wide_bytes;
  wide.AppendTo(wide_bytes);
  // In the wide record the partition fills bytes 0 to 7 and the two boxes 8 to 23, so the children
  // start at 24. Copying them keeps the child numbering the same in both layouts; a change to
  // WideNodeRecord's layout must be followed here.
  for (size_t i = 24; i < 32; i++) record.Put8(wide_bytes[i]);  // the two children
  record.AppendTo(bytes);
}

}  // namespace

ZdoomGLForm ChooseZdoomGLForm(const std::vector<Node *> &order, int linedef_count) {
  // One such node is enough, as the form holds for the whole lump. Linedef numbers need no check
  // then, because Xgl3 segs store them in 32 bits too.
  for (const Node *node : order)
    if (node->on_fractional_line) return ZdoomGLForm::Xgl3;
  // 65534 linedefs are numbered up to 65533 and still get Xgln; 65535 already get Xgl2.
  return linedef_count < 0xFFFF ? ZdoomGLForm::Xgln : ZdoomGLForm::Xgl2;
}

const char *ZdoomGLMagic(ZdoomGLForm form, bool compress) {
  switch (form) {
    case ZdoomGLForm::Xgln: return compress ? "ZGLN" : "XGLN";
    case ZdoomGLForm::Xgl2: return compress ? "ZGL2" : "XGL2";
    // Leaves the switch for the return below it, so the function has a result on every path.
    case ZdoomGLForm::Xgl3: break;
  }
  return compress ? "ZGL3" : "XGL3";
}

std::vector<uint8_t> ZdoomGLBody(BspBuild &bsp, ZdoomGLForm form, const std::vector<Node *> &order,
                                 int map_vertices) {
  std::vector<uint8_t> bytes;
  PutGLVertices(bsp, bytes, map_vertices);
  AppendSubsectorSegCounts(bsp, bytes);
  PutSegRecords(bsp, bytes, form, map_vertices);
  AppendU32(bytes, static_cast<uint32_t>(order.size()));
  for (const Node *node : order) {
    if (form == ZdoomGLForm::Xgl3)
      PutFixedNode(bytes, node);
    else
      WideNodeRecord(node).AppendTo(bytes);
  }
  return bytes;
}

std::vector<uint8_t> ZdoomGLLump(BspBuild &bsp, const std::vector<Node *> &order, int map_vertices,
                                 int linedef_count, bool compress) {
  ZdoomGLForm form = ChooseZdoomGLForm(order, linedef_count);
  std::vector<uint8_t> body = ZdoomGLBody(bsp, form, order, map_vertices);
  if (compress) body = DeflateStream(body);
  const char *magic = ZdoomGLMagic(form, compress);
  std::vector<uint8_t> lump;
  lump.reserve(4 + body.size());
  // Copies exactly four characters, without the string's closing zero.
  for (int i = 0; i < 4; i++) lump.push_back(static_cast<uint8_t>(magic[i]));
  lump.insert(lump.end(), body.begin(), body.end());
  return lump;
}
