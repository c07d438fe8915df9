/*
 * Turns a built level into the bytes of the classic vertex, seg, subsector and node lumps. Each
 * writer ticks the progress, packs one fixed-size record per item and hands the bytes back for the
 * caller to store. Counts past the vanilla limit draw a warning and the lump is still produced,
 * while a vertex, seg or node count that disagrees with the build's own total is a fatal internal
 * error. Records refer to one another by number, so segs, subsectors and nodes must be numbered
 * first.
 */
#include "bsp/node_writers.h"

#include <cmath>
#include <cstdint>

#include "bsp/node_fields.h"
#include "base/report.h"
#include "level/level.h"

namespace {

constexpr int kVanillaLimit = 32767;
constexpr int kNone = 0xFFFF;

// Scales degrees to 65536 units a turn and drops the fraction: 90 gives 16384 and 359.99 gives
// 65534. An angle of 360 would give 65536, one more than 16 bits hold.
int SegAngle(const Seg *seg) { return static_cast<int>(seg->angle * 65536 / 360); }

// Distance along the linedef from the end this side starts at, rounded up.
int SegOffset(const Seg *seg) {
  // Side 1 runs against the linedef, so it measures from the end vertex. The linedef must not be
  // null, which holds for SEGS because minisegs are left out there.
  const Vertex *from = seg->side ? seg->linedef->end_vertex : seg->linedef->start_vertex;
  double dx = seg->start_vertex->x - from->x;
  double dy = seg->start_vertex->y - from->y;
  return static_cast<int>(std::ceil(std::sqrt(dx * dx + dy * dy)));
}

int ClassicVertexNumber(const Vertex *vertex) {
  return vertex->is_gl ? vertex->index | ClassicGLVertexBit : vertex->index;
}

// The child must already have its number, which is why nodes are written children first. Subsector
// 5 becomes 0x8005, while a child node's number goes out unchanged.
int ChildNumber(const NodeChild &child) {
  if (child.child_node) return child.child_node->out_index;
  return child.child_subsector->out_index + ChildIsSubsector;
}

}  // namespace

void WarnVanillaOverflow(BspBuild &bsp, const char *what, int count) {
  if (count > kVanillaLimit)
    bsp.report().Warning("Number of %s (%d) has OVERFLOWED the normal limit!\n", what, count);
}

std::vector<uint8_t> VertexLump(BspBuild &bsp, bool gl, int first_count) {
  bsp.progress().Tick();
  std::vector<uint8_t> bytes;
  bytes.reserve(4 * static_cast<size_t>(bsp.level().vertices.count()));
  int count = 0;
  for (const Vertex *vertex : bsp.level().vertices) {
    if (IsGLVertex(*vertex) != gl) continue;
    // Tested after the kind filter and before writing, so vertices of the other kind do not use up
    // the quota and a first_count of 0 writes nothing.
    if (first_count >= 0 && count == first_count) break;
    Record<4> record;
    record.Put16(Truncated(vertex->x)).Put16(Truncated(vertex->y));
    record.AppendTo(bytes);
    count++;
  }
  int total = gl ? bsp.level().gl_vertex_count : bsp.level().normal_vertex_count;
  // A shortened lump still warns about the level's full total, not about the few vertices written.
  WarnVanillaOverflow(bsp, gl ? "GL vertices" : "vertices", first_count >= 0 ? total : count);
  int expected = first_count >= 0 ? first_count : total;
  if (count != expected) FailInternal("PutVertices miscounted (%d != %d)", count, expected);
  return bytes;
}

std::vector<uint8_t> FixedGLVertexLump(BspBuild &bsp, const char *magic) {
  bsp.progress().Tick();
  std::vector<uint8_t> bytes(magic, magic + 4);
  int count = 0;
  for (const Vertex *vertex : bsp.level().vertices) {
    if (!IsGLVertex(*vertex)) continue;
    Record<8> record;
    // Keeps the fraction that VertexLump drops: 10.5 is stored as 688128, which is 10.5 * 65536.
    record.Put32(FixedPoint(vertex->x)).Put32(FixedPoint(vertex->y));
    record.AppendTo(bytes);
    count++;
  }
  WarnVanillaOverflow(bsp, "GL vertices", count);
  if (count != bsp.level().gl_vertex_count)
    FailInternal("PutV2Vertices miscounted (%d != %d)", count, bsp.level().gl_vertex_count);
  return bytes;
}

std::vector<uint8_t> SegLump(BspBuild &bsp) {
  bsp.progress().Tick();
  std::vector<uint8_t> bytes;
  bytes.reserve(12 * static_cast<size_t>(bsp.next_seg_index));
  // WallsOnly is what lets the record code below use seg->linedef without a null test.
  int count = AppendSegRecords(bsp, bytes, SegsWritten::WallsOnly, "PutSegs",
                               [](const Seg *seg, std::vector<uint8_t> &out) {
                                 Record<12> record;
                                 record.Put16(seg->start_vertex->index).Put16(seg->end_vertex->index);
                                 record.Put16(SegAngle(seg)).Put16(seg->linedef->index);
                                 record.Put16(seg->side).Put16(SegOffset(seg));
                                 record.AppendTo(out);
                               });
  WarnVanillaOverflow(bsp, "segs", count);
  return bytes;
}

std::vector<uint8_t> GLSegLump(BspBuild &bsp) {
  bsp.progress().Tick();
  std::vector<uint8_t> bytes;
  bytes.reserve(10 * static_cast<size_t>(bsp.next_seg_index));
  int count = AppendSegRecords(bsp, bytes, SegsWritten::WithMinisegs, "PutGLSegs",
                               [](const Seg *seg, std::vector<uint8_t> &out) {
                                 Record<10> record;
                                 record.Put16(ClassicVertexNumber(seg->start_vertex));
                                 record.Put16(ClassicVertexNumber(seg->end_vertex));
                                 record.Put16(seg->linedef ? seg->linedef->index : kNone);
                                 // A seg without a twin, or whose twin was removed, gets 0xFFFF as
                                 // its partner.
                                 record.Put16(seg->side).Put16(PartnerNumber(seg));
                                 record.AppendTo(out);
                               });
  WarnVanillaOverflow(bsp, "GL segs", count);
  return bytes;
}

std::vector<uint8_t> SubsectorLump(BspBuild &bsp, bool gl) {
  bsp.progress().Tick();
  std::vector<uint8_t> bytes;
  bytes.reserve(4 * static_cast<size_t>(bsp.subsectors.count()));
  for (const Subsector *subsector : bsp.subsectors) {
    Record<4> record;
    // A record holds just a count and a first number, so the segs of a subsector must be numbered
    // in one unbroken run.
    record.Put16(subsector->seg_total).Put16(FirstSegNumber(subsector));
    record.AppendTo(bytes);
  }
  WarnVanillaOverflow(bsp, gl ? "GL subsectors" : "subsectors", bsp.subsectors.count());
  return bytes;
}

std::vector<uint8_t> NodeLump(BspBuild &bsp, bool gl, const std::vector<Node *> &order) {
  bsp.progress().Tick();
  std::vector<uint8_t> bytes;
  bytes.reserve(28 * order.size());
  for (const Node *node : order) {
    // A partition too long for 16 bits is stored shortened: a dx of 40001 goes out as 20000.
    StoredPartition line = PartitionOf(node);
    Record<28> record;
    record.Put16(line.x).Put16(line.y).Put16(line.dx).Put16(line.dy);
    PutBounds(record, node->right.bounds);
    PutBounds(record, node->left.bounds);
    record.Put16(ChildNumber(node->right)).Put16(ChildNumber(node->left));
    record.AppendTo(bytes);
  }
  int count = static_cast<int>(order.size());
  WarnVanillaOverflow(bsp, gl ? "GL nodes" : "nodes", count);
  // Catches nodes that were allocated but cannot be reached from the root that was numbered.
  if (count != bsp.nodes.count())
    FailInternal("PutNodes miscounted (%d != %d)", count, bsp.nodes.count());
  return bytes;
}
