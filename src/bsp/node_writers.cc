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

Lump *NewLump(const char *name, bool gl) { return gl ? NewGLLump(name) : NewLevelLump(name); }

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

void WarnVanillaOverflow(const char *what, int count) {
  if (count > kVanillaLimit)
    ShowWarning("Number of %s (%d) has OVERFLOWED the normal limit!\n", what, count);
}

void PutVertices(const char *lump_name, bool gl, int first_count) {
  Tick();
  Lump *lump = NewLump(lump_name, gl);
  const Level &level = CurrentLevel();
  int count = 0;
  for (const Vertex *vertex : level.vertices) {
    if (IsGLVertex(*vertex) != gl) continue;
    if (first_count >= 0 && count == first_count) break;
    Record<4> record;
    record.Put16(Truncated(vertex->x)).Put16(Truncated(vertex->y));
    record.AppendTo(lump);
    count++;
  }
  int total = gl ? level.gl_vertex_count : level.normal_vertex_count;
  WarnVanillaOverflow(gl ? "GL vertices" : "vertices", first_count >= 0 ? total : count);
  int expected = first_count >= 0 ? first_count : total;
  if (count != expected) FailInternal("PutVertices miscounted (%d != %d)", count, expected);
}

void PutFixedGLVertices(const char *magic) {
  Tick();
  Lump *lump = NewGLLump("GL_VERT");
  AddToLump(lump, magic, 4);
  const Level &level = CurrentLevel();
  int count = 0;
  for (const Vertex *vertex : level.vertices) {
    if (!IsGLVertex(*vertex)) continue;
    Record<8> record;
    record.Put32(FixedPoint(vertex->x)).Put32(FixedPoint(vertex->y));
    record.AppendTo(lump);
    count++;
  }
  WarnVanillaOverflow("GL vertices", count);
  if (count != level.gl_vertex_count)
    FailInternal("PutV2Vertices miscounted (%d != %d)", count, level.gl_vertex_count);
}

void PutSegs() {
  Lump *lump = NewLevelLump("SEGS");
  Tick();
  SortSegsByIndex();
  const Level &level = CurrentLevel();
  int count = 0;
  for (const Seg *seg : level.segs) {
    if (!seg->linedef || seg->collapsed) continue;
    Record<12> record;
    record.Put16(seg->start_vertex->index).Put16(seg->end_vertex->index);
    record.Put16(SegAngle(seg)).Put16(seg->linedef->index);
    record.Put16(seg->side).Put16(SegOffset(seg));
    record.AppendTo(lump);
    count++;
  }
  WarnVanillaOverflow("segs", count);
  if (count != level.next_seg_index)
    FailInternal("PutSegs miscounted (%d != %d)", count, level.next_seg_index);
}

void PutGLSegs() {
  Lump *lump = NewGLLump("GL_SEGS");
  Tick();
  SortSegsByIndex();
  const Level &level = CurrentLevel();
  int count = 0;
  for (const Seg *seg : level.segs) {
    if (seg->collapsed) continue;
    Record<10> record;
    record.Put16(ClassicVertexNumber(seg->start_vertex));
    record.Put16(ClassicVertexNumber(seg->end_vertex));
    record.Put16(seg->linedef ? seg->linedef->index : kNone);
    record.Put16(seg->side).Put16(PartnerNumber(seg));
    record.AppendTo(lump);
    count++;
  }
  WarnVanillaOverflow("GL segs", count);
  if (count != level.next_seg_index)
    FailInternal("PutGLSegs miscounted (%d != %d)", count, level.next_seg_index);
}

void PutSubsecLump(const char *lump_name, bool gl) {
  Tick();
  Lump *lump = NewLump(lump_name, gl);
  const Level &level = CurrentLevel();
  for (const Subsector *subsector : level.subsectors) {
    Record<4> record;
    record.Put16(subsector->seg_total).Put16(FirstSegNumber(subsector));
    record.AppendTo(lump);
  }
  WarnVanillaOverflow(gl ? "GL subsectors" : "subsectors", level.subsectors.count());
}

void PutNodes(const char *lump_name, bool gl, const std::vector<Node *> &order) {
  Tick();
  Lump *lump = NewLump(lump_name, gl);
  const Level &level = CurrentLevel();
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
  WarnVanillaOverflow(gl ? "GL nodes" : "nodes", count);
  if (count != level.nodes.count())
    FailInternal("PutNodes miscounted (%d != %d)", count, level.nodes.count());
}
