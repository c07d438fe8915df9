#include "bsp/vertex_tips.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "bsp/seg_geometry.h"
#include "base/report.h"
#include "level/level.h"

namespace {

void NumberNormal(BspBuild &bsp, Vertex *vertex) {
  vertex->index = bsp.level().normal_vertex_count++;
}

void NumberGL(BspBuild &bsp, Vertex *vertex) {
  vertex->index = bsp.level().gl_vertex_count++;
  vertex->is_gl = true;
}

void AddNewTip(BspBuild &bsp, Vertex *vertex, double angle, Sector *left, Sector *right) {
  VertexTip *tip = bsp.AllocVertexTip();
  tip->angle = angle;
  tip->left_sector = left;
  tip->right_sector = right;
  AddTip(bsp.tips(), vertex, tip);
}

Sector *SideSector(const Sidedef *side) { return side ? side->sector : nullptr; }

}  // namespace

void AddTip(VertexTipLists &tips, const Vertex *vertex, VertexTip *tip) {
  VertexTip *&first = tips.FirstOf(vertex);
  VertexTip *current = first;
  while (current && current->next_tip) current = current->next_tip;

  // Walking back from the tail keeps tips within the tolerance of each
  // other in the order they were added.
  while (current && tip->angle + TIP_TOLERANCE < current->angle) current = current->prev_tip;

  tip->prev_tip = current;
  if (current) {
    tip->next_tip = current->next_tip;
    current->next_tip = tip;
  } else {
    tip->next_tip = first;
    first = tip;
  }
  if (tip->next_tip) tip->next_tip->prev_tip = tip;
}

void BuildVertexTips(BspBuild &bsp) {
  bsp.progress().Tick();
  bsp.tips().Reserve(static_cast<size_t>(bsp.level().vertices.count()));
  for (Linedef *line : bsp.level().linedefs) {
    Sector *left = SideSector(line->left_side);
    Sector *right = SideSector(line->right_side);
    Vertex *start = line->start_vertex;
    Vertex *end = line->end_vertex;
    AddNewTip(bsp, start, AngleOf(end->x - start->x, end->y - start->y), left, right);
    AddNewTip(bsp, end, AngleOf(start->x - end->x, start->y - end->y), right, left);
  }
}

ProbeResult ProbeVertex(const VertexTip *first, const Vertex *vertex, double dx, double dy) {
  double angle = AngleOf(dx, dy);

  for (const VertexTip *tip = first; tip; tip = tip->next_tip) {
    if (std::fabs(tip->angle - angle) < TIP_TOLERANCE)
      return ProbeResult{0, tip->left_sector, tip->right_sector};  // a wall lies along it
  }

  if (!first) FailInternal("Vertex %d has no tips !", vertex->index);

  // The direction lies in the gap just clockwise of the first tip beyond it,
  // or, past the last tip, in the gap that wraps through 0.
  const VertexTip *tip = first;
  Sector *sector = nullptr;
  for (;;) {
    if (tip->angle > angle + TIP_TOLERANCE) {
      sector = tip->right_sector;
      break;
    }
    if (!tip->next_tip) {
      sector = tip->left_sector;
      break;
    }
    tip = tip->next_tip;
  }
  return ProbeResult{sector ? 1 : 0, sector, sector};
}

Vertex *BspBuild::VertexAt(double x, double y) {
  if (!vertex_at_filled_) {
    for (Vertex *vertex : level_.vertices) vertex_at_.Add(vertex);
    vertex_at_filled_ = true;
  }
  return vertex_at_.Find(x, y);
}

uint64_t VertexPlaces::Bits(double v) {
  v += 0.0;  // -0 becomes +0: one place
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// Whole coordinates leave the low bits of a double zero, so every bit of
// both is stirred into the ones the table's size keeps.
size_t VertexPlaces::Home(uint64_t x, uint64_t y) const {
  uint64_t z = x ^ ((y << 32) | (y >> 32)) ^ 0x9E3779B97F4A7C15u;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  z ^= z >> 31;
  return static_cast<size_t>(z) & (slots_.size() - 1);
}

Vertex *VertexPlaces::Find(double x, double y) const {
  if (slots_.empty()) return nullptr;
  const uint64_t bx = Bits(x), by = Bits(y);
  for (size_t i = Home(bx, by);; i = (i + 1) & (slots_.size() - 1)) {
    const Slot &slot = slots_[i];
    if (!slot.vertex) return nullptr;
    if (slot.x == bx && slot.y == by) return slot.vertex;
  }
}

void VertexPlaces::Add(Vertex *vertex) {
  if (2 * (count_ + 1) > slots_.size()) Grow();
  const uint64_t bx = Bits(vertex->x), by = Bits(vertex->y);
  size_t i = Home(bx, by);
  while (slots_[i].vertex) {
    if (slots_[i].x == bx && slots_[i].y == by) return;  // the first one there stays
    i = (i + 1) & (slots_.size() - 1);
  }
  slots_[i] = {bx, by, vertex};
  count_++;
}

void VertexPlaces::Grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 1024 : 2 * old.size(), Slot{0, 0, nullptr});
  count_ = 0;
  for (const Slot &slot : old)
    if (slot.vertex) Add(slot.vertex);
}

// The address's bits stirred as VertexPlaces stirs a place's.
size_t VertexTipLists::Home(const Vertex *vertex) const {
  uint64_t z = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(vertex)) ^ 0x9E3779B97F4A7C15u;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  z ^= z >> 31;
  return static_cast<size_t>(z) & (slots_.size() - 1);
}

VertexTip *VertexTipLists::First(const Vertex *vertex) const {
  if (slots_.empty()) return nullptr;
  for (size_t i = Home(vertex);; i = (i + 1) & (slots_.size() - 1)) {
    const Slot &slot = slots_[i];
    if (slot.vertex == vertex) return slot.first;
    if (!slot.vertex) return nullptr;
  }
}

VertexTip *&VertexTipLists::FirstOf(const Vertex *vertex) {
  if (2 * (count_ + 1) > slots_.size()) Grow(slots_.empty() ? 1024 : 2 * slots_.size());
  size_t i = Home(vertex);
  while (slots_[i].vertex && slots_[i].vertex != vertex) i = (i + 1) & (slots_.size() - 1);
  if (!slots_[i].vertex) {
    slots_[i] = {vertex, nullptr};
    count_++;
  }
  return slots_[i].first;
}

void VertexTipLists::Reserve(size_t vertices) {
  size_t size = 1024;
  while (size < 2 * vertices) size *= 2;
  if (size > slots_.size()) Grow(size);
}

void VertexTipLists::Grow(size_t size) {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(size, Slot{nullptr, nullptr});
  for (const Slot &slot : old) {
    if (!slot.vertex) continue;
    size_t i = Home(slot.vertex);
    while (slots_[i].vertex) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = slot;
  }
}

Vertex *MakeSplitVertex(BspBuild &bsp, const Seg *seg, double x, double y) {
  const bool v1 = bsp.v1_gl_vertices() != 0;
  Sector *twin_sector = seg->twin ? seg->twin->sector : nullptr;
  Sector *own_sector = seg->sector;

  // A split exactly at a vertex that is there already (a line's end on the
  // middle of another, or two lines split at one point) takes it: the segs
  // that meet there then share their vertex, in every node form.
  if (Vertex *there = bsp.VertexAt(x, y)) {
    there->ref_count += seg->twin ? 4 : 2;
    AddNewTip(bsp, there, AngleOf(-seg->delta_x, -seg->delta_y), own_sector, twin_sector);
    AddNewTip(bsp, there, AngleOf(seg->delta_x, seg->delta_y), twin_sector, own_sector);
    return there;
  }

  Vertex *vertex = bsp.level().AllocVertex();
  vertex->x = x;
  vertex->y = y;
  vertex->ref_count = seg->twin ? 4 : 2;
  if (bsp.level().make_gl_nodes && (!v1 || !bsp.level().make_normal_nodes))
    NumberGL(bsp, vertex);
  else
    NumberNormal(bsp, vertex);

  AddNewTip(bsp, vertex, AngleOf(-seg->delta_x, -seg->delta_y), own_sector, twin_sector);
  AddNewTip(bsp, vertex, AngleOf(seg->delta_x, seg->delta_y), twin_sector, own_sector);
  bsp.AddVertexPlace(vertex);

  // The normal nodes need a normal-numbered vertex at the same place, since
  // the GL one is numbered in GL_VERT only.
  if (bsp.level().make_normal_nodes && bsp.level().make_gl_nodes && !v1) {
    Vertex *copy = bsp.level().AllocVertex();
    copy->x = x;
    copy->y = y;
    copy->ref_count = vertex->ref_count;
    NumberNormal(bsp, copy);
    vertex->normal_copy = copy;
  }
  return vertex;
}

Vertex *NewVertexDegenerate(BspBuild &bsp, const Vertex *start, const Vertex *end) {
  double dx = end->x - start->x;
  double dy = end->y - start->y;
  double len = std::sqrt(dx * dx + dy * dy);

  Vertex *vertex = bsp.level().AllocVertex();
  vertex->ref_count = start->ref_count;
  if (bsp.level().make_normal_nodes)
    NumberNormal(bsp, vertex);
  else
    NumberGL(bsp, vertex);

  vertex->x = start->x;
  vertex->y = start->y;

  if (len == 0) FailInternal("NewVertexDegenerate: bad delta !");

  double ux = dx / len;
  double uy = dy / len;
  while (std::trunc(vertex->x) == std::trunc(start->x) &&
         std::trunc(vertex->y) == std::trunc(start->y)) {
    vertex->x += ux;
    vertex->y += uy;
  }
  return vertex;
}
