#include "bsp/node_writers.h"

#include <cmath>
#include <cstdint>

#include "engine/merge_sort.h"
#include "engine/report.h"
#include "level/level.h"
#include "wad/level_lumps.h"

namespace {

constexpr int kFormatLimit = 32767;
constexpr uint16_t kNone = 0xFFFF;

// One packed little-endian record, appended to its lump when complete.
template <size_t Size>
class Record {
 public:
  Record &Put16(int value) {
    bytes_[used_++] = static_cast<uint8_t>(value & 0xFF);
    bytes_[used_++] = static_cast<uint8_t>((value >> 8) & 0xFF);
    return *this;
  }
  Record &Put32(uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
      bytes_[used_++] = static_cast<uint8_t>((value >> shift) & 0xFF);
    return *this;
  }
  void AppendTo(Lump *lump) const { AddToLump(lump, bytes_, Size); }

 private:
  uint8_t bytes_[Size] = {};
  size_t used_ = 0;
};

Lump *NewLump(const char *name, bool gl) { return gl ? NewGLLump(name) : NewLevelLump(name); }

const char *GLWord(bool gl) { return gl ? "GL " : ""; }

// Lump coordinates are truncated toward zero; only the low bits are kept.
int Truncated(double value) { return static_cast<int>(static_cast<int64_t>(value)); }

uint32_t FixedPoint(double value) {
  return static_cast<uint32_t>(static_cast<int64_t>(value * 65536.0));
}

void SortSegsByIndex() { MergeSort(CurrentLevel().segs.items(), CompareSegIndices); }

int SegAngle(const Seg *seg) { return static_cast<int>(seg->angle * 65536 / 360); }

// Distance along the linedef from the end this side starts at, rounded up.
int SegOffset(const Seg *seg) {
  const Vertex *from = seg->side ? seg->linedef->end_vertex : seg->linedef->start_vertex;
  double dx = seg->start_vertex->x - from->x;
  double dy = seg->start_vertex->y - from->y;
  return static_cast<int>(std::ceil(std::sqrt(dx * dx + dy * dy)));
}

// A twin that rounding took out of every subsector is written as no partner.
int Partner(const Seg *seg) {
  if (!seg->twin || seg->twin->out_index == RemovedSeg) return kNone;
  return seg->twin->out_index;
}

int ChildNumber(const NodeChild &child) {
  if (child.child_node) return child.child_node->out_index;
  return child.child_subsector->out_index + ChildIsSubsector;
}

void PutBounds(Record<28> &record, const BBox &box) {
  record.Put16(box.max_y).Put16(box.min_y).Put16(box.min_x).Put16(box.max_x);
}

// A subsector always holds a seg once the tree is finished; an empty one
// (a level without walls) points at no seg rather than at garbage.
int FirstSegNumber(const Subsector *subsector) {
  return subsector->seg_list ? subsector->seg_list->out_index : 0;
}

}  // namespace

void PutNodeRecord(Node *node, Lump *lump) {
  if (node->right.child_node) PutNodeRecord(node->right.child_node, lump);
  if (node->left.child_node) PutNodeRecord(node->left.child_node, lump);

  Level &level = CurrentLevel();
  node->out_index = level.next_node_index++;

  if (!node->right.child_node && !node->right.child_subsector)
    FailInternal("Bad right child in node %d", node->out_index);
  if (!node->left.child_node && !node->left.child_subsector)
    FailInternal("Bad left child in node %d", node->out_index);

  // A very long line is stored at half length so that it fits 16 bits.
  int dx = node->long_partition ? node->dx / 2 : node->dx;
  int dy = node->long_partition ? node->dy / 2 : node->dy;
  Record<28> record;
  record.Put16(node->x).Put16(node->y).Put16(dx).Put16(dy);
  PutBounds(record, node->right.bounds);
  PutBounds(record, node->left.bounds);
  record.Put16(ChildNumber(node->right)).Put16(ChildNumber(node->left));
  record.AppendTo(lump);
}

int CompareSegIndices(Seg *const &a, Seg *const &b) {
  if (a->out_index < 0) FailInternal("Seg %p never reached a subsector !", static_cast<void *>(a));
  if (b->out_index < 0) FailInternal("Seg %p never reached a subsector !", static_cast<void *>(b));
  return a->out_index - b->out_index;
}

void PutVertices(const char *lump_name, bool gl) {
  Tick();
  Lump *lump = NewLump(lump_name, gl);
  const Level &level = CurrentLevel();
  int count = 0;
  for (const Vertex *vertex : level.vertices) {
    if (IsGLVertex(*vertex) != gl) continue;
    Record<4> record;
    record.Put16(Truncated(vertex->x)).Put16(Truncated(vertex->y));
    record.AppendTo(lump);
    count++;
  }
  if (count > kFormatLimit)
    ShowWarning("Number of %svertices (%d) has OVERFLOWED the normal limit!\n", GLWord(gl),
                count);
  int expected = gl ? level.gl_vertex_count : level.normal_vertex_count;
  if (count != expected) FailInternal("PutVertices miscounted (%d != %d)", count, expected);
}

void PutV2Vertices() {
  Tick();
  Lump *lump = NewGLLump("GL_VERT");
  AddToLump(lump, "gNd2", 4);
  const Level &level = CurrentLevel();
  int count = 0;
  for (const Vertex *vertex : level.vertices) {
    if (!IsGLVertex(*vertex)) continue;
    Record<8> record;
    record.Put32(FixedPoint(vertex->x)).Put32(FixedPoint(vertex->y));
    record.AppendTo(lump);
    count++;
  }
  if (count > kFormatLimit)
    ShowWarning("Number of GL vertices (%d) has OVERFLOWED the normal limit!\n", count);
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
  if (count > kFormatLimit)
    ShowWarning("Number of segs (%d) has OVERFLOWED the normal limit!\n", count);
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
    record.Put16(seg->start_vertex->index).Put16(seg->end_vertex->index);
    record.Put16(seg->linedef ? seg->linedef->index : kNone);
    record.Put16(seg->side).Put16(Partner(seg));
    record.AppendTo(lump);
    count++;
  }
  if (count > kFormatLimit)
    ShowWarning("Number of GL segs (%d) has OVERFLOWED the normal limit!\n", count);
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
  if (level.subsectors.count() > kFormatLimit)
    ShowWarning("Number of %ssubsectors (%d) has OVERFLOWED the normal limit!\n", GLWord(gl),
                level.subsectors.count());
}

void PutNodes(const char *lump_name, bool gl, Node *root) {
  Tick();
  Lump *lump = NewLump(lump_name, gl);
  Level &level = CurrentLevel();
  level.next_node_index = 0;
  if (root) PutNodeRecord(root, lump);
  if (level.next_node_index > kFormatLimit)
    ShowWarning("Number of %snodes (%d) has OVERFLOWED the normal limit!\n", GLWord(gl),
                level.next_node_index);
  if (level.next_node_index != level.nodes.count())
    FailInternal("PutNodes miscounted (%d != %d)", level.next_node_index, level.nodes.count());
}
