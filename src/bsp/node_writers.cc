#include "bsp/node_writers.h"

#include <cmath>
#include <cstdint>

#include "bsp/node_fields.h"
#include "base/report.h"
#include "level/level.h"
#include "wad/level_lumps.h"

namespace {

constexpr int kVanillaLimit = 32767;
constexpr int kNone = 0xFFFF;

Lump *NewLump(Level &level, const char *name, bool gl) {
  return gl ? level.lumps->NewGLLump(name) : level.lumps->NewLevelLump(name);
}

int SegAngle(const Seg *seg) { return static_cast<int>(seg->angle * 65536 / 360); }

// Distance along the linedef from the end this side starts at, rounded up.
int SegOffset(const Seg *seg) {
  const Vertex *from = seg->side ? seg->linedef->end_vertex : seg->linedef->start_vertex;
  double dx = seg->start_vertex->x - from->x;
  double dy = seg->start_vertex->y - from->y;
  return static_cast<int>(std::ceil(std::sqrt(dx * dx + dy * dy)));
}

int ClassicVertexNumber(const Vertex *vertex) {
  return vertex->is_gl ? vertex->index | ClassicGLVertexBit : vertex->index;
}

int ChildNumber(const NodeChild &child) {
  if (child.child_node) return child.child_node->out_index;
  return child.child_subsector->out_index + ChildIsSubsector;
}

}  // namespace

void WarnVanillaOverflow(BspBuild &bsp, const char *what, int count) {
  if (count > kVanillaLimit)
    bsp.level.report.Warning("Number of %s (%d) has OVERFLOWED the normal limit!\n", what, count);
}

void PutVertices(BspBuild &bsp, const char *lump_name, bool gl, int first_count) {
  bsp.level.progress.Tick();
  Lump *lump = NewLump(bsp.level, lump_name, gl);
  int count = 0;
  for (const Vertex *vertex : bsp.level.vertices) {
    if (IsGLVertex(*vertex) != gl) continue;
    if (first_count >= 0 && count == first_count) break;
    Record<4> record;
    record.Put16(Truncated(vertex->x)).Put16(Truncated(vertex->y));
    record.AppendTo(lump);
    count++;
  }
  int total = gl ? bsp.level.gl_vertex_count : bsp.level.normal_vertex_count;
  WarnVanillaOverflow(bsp, gl ? "GL vertices" : "vertices", first_count >= 0 ? total : count);
  int expected = first_count >= 0 ? first_count : total;
  if (count != expected) FailInternal("PutVertices miscounted (%d != %d)", count, expected);
}

void PutFixedGLVertices(BspBuild &bsp, const char *magic) {
  bsp.level.progress.Tick();
  Lump *lump = bsp.level.lumps->NewGLLump("GL_VERT");
  AddToLump(lump, magic, 4);
  int count = 0;
  for (const Vertex *vertex : bsp.level.vertices) {
    if (!IsGLVertex(*vertex)) continue;
    Record<8> record;
    record.Put32(FixedPoint(vertex->x)).Put32(FixedPoint(vertex->y));
    record.AppendTo(lump);
    count++;
  }
  WarnVanillaOverflow(bsp, "GL vertices", count);
  if (count != bsp.level.gl_vertex_count)
    FailInternal("PutV2Vertices miscounted (%d != %d)", count, bsp.level.gl_vertex_count);
}

void PutSegs(BspBuild &bsp) {
  Lump *lump = bsp.level.lumps->NewLevelLump("SEGS");
  bsp.level.progress.Tick();
  SortSegsByIndex(bsp.level);
  int count = 0;
  for (const Seg *seg : bsp.level.segs) {
    if (!seg->linedef || seg->collapsed) continue;
    Record<12> record;
    record.Put16(seg->start_vertex->index).Put16(seg->end_vertex->index);
    record.Put16(SegAngle(seg)).Put16(seg->linedef->index);
    record.Put16(seg->side).Put16(SegOffset(seg));
    record.AppendTo(lump);
    count++;
  }
  WarnVanillaOverflow(bsp, "segs", count);
  if (count != bsp.level.next_seg_index)
    FailInternal("PutSegs miscounted (%d != %d)", count, bsp.level.next_seg_index);
}

void PutGLSegs(BspBuild &bsp) {
  Lump *lump = bsp.level.lumps->NewGLLump("GL_SEGS");
  bsp.level.progress.Tick();
  SortSegsByIndex(bsp.level);
  int count = 0;
  for (const Seg *seg : bsp.level.segs) {
    if (seg->collapsed) continue;
    Record<10> record;
    record.Put16(ClassicVertexNumber(seg->start_vertex));
    record.Put16(ClassicVertexNumber(seg->end_vertex));
    record.Put16(seg->linedef ? seg->linedef->index : kNone);
    record.Put16(seg->side).Put16(PartnerNumber(seg));
    record.AppendTo(lump);
    count++;
  }
  WarnVanillaOverflow(bsp, "GL segs", count);
  if (count != bsp.level.next_seg_index)
    FailInternal("PutGLSegs miscounted (%d != %d)", count, bsp.level.next_seg_index);
}

void PutSubsecLump(BspBuild &bsp, const char *lump_name, bool gl) {
  bsp.level.progress.Tick();
  Lump *lump = NewLump(bsp.level, lump_name, gl);
  for (const Subsector *subsector : bsp.level.subsectors) {
    Record<4> record;
    record.Put16(subsector->seg_total).Put16(FirstSegNumber(subsector));
    record.AppendTo(lump);
  }
  WarnVanillaOverflow(bsp, gl ? "GL subsectors" : "subsectors", bsp.level.subsectors.count());
}

void PutNodes(BspBuild &bsp, const char *lump_name, bool gl, const std::vector<Node *> &order) {
  bsp.level.progress.Tick();
  Lump *lump = NewLump(bsp.level, lump_name, gl);
  for (const Node *node : order) {
    StoredPartition line = PartitionOf(node);
    Record<28> record;
    record.Put16(line.x).Put16(line.y).Put16(line.dx).Put16(line.dy);
    PutBounds(record, node->right.bounds);
    PutBounds(record, node->left.bounds);
    record.Put16(ChildNumber(node->right)).Put16(ChildNumber(node->left));
    record.AppendTo(lump);
  }
  int count = static_cast<int>(order.size());
  WarnVanillaOverflow(bsp, gl ? "GL nodes" : "nodes", count);
  if (count != bsp.level.nodes.count())
    FailInternal("PutNodes miscounted (%d != %d)", count, bsp.level.nodes.count());
}
