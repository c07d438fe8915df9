#include "bsp/vertex_tips.h"

#include <cmath>
#include <cstring>

#include "bsp/seg_geometry.h"
#include "base/report.h"
#include "level/level.h"

namespace {

void NumberNormal(BspBuild &bsp, Vertex *vertex) {
  vertex->index = bsp.level.normal_vertex_count++;
}

void NumberGL(BspBuild &bsp, Vertex *vertex) {
  vertex->index = bsp.level.gl_vertex_count++;
  vertex->is_gl = true;
}

void AddNewTip(BspBuild &bsp, Vertex *vertex, double angle, Sector *left, Sector *right) {
  VertexTip *tip = bsp.level.AllocVertexTip();
  tip->angle = angle;
  tip->left_sector = left;
  tip->right_sector = right;
  AddTip(vertex, tip);
}

Sector *SideSector(const Sidedef *side) { return side ? side->sector : nullptr; }

}  // namespace

void AddTip(Vertex *vertex, VertexTip *tip) {
  VertexTip *current = vertex->tip_list;
  while (current && current->next_tip) current = current->next_tip;

  // Walking back from the tail keeps tips within the tolerance of each
  // other in the order they were added.
  while (current && tip->angle + TIP_TOLERANCE < current->angle) current = current->prev_tip;

  tip->prev_tip = current;
  if (current) {
    tip->next_tip = current->next_tip;
    current->next_tip = tip;
  } else {
    tip->next_tip = vertex->tip_list;
    vertex->tip_list = tip;
  }
  if (tip->next_tip) tip->next_tip->prev_tip = tip;
}

void BuildVertexTips(BspBuild &bsp) {
  bsp.level.progress.Tick();
  for (Linedef *line : bsp.level.linedefs) {
    Sector *left = SideSector(line->left_side);
    Sector *right = SideSector(line->right_side);
    Vertex *start = line->start_vertex;
    Vertex *end = line->end_vertex;
    AddNewTip(bsp, start, AngleOf(end->x - start->x, end->y - start->y), left, right);
    AddNewTip(bsp, end, AngleOf(start->x - end->x, start->y - end->y), right, left);
  }
}

ProbeResult ProbeVertex(const Vertex *vertex, double dx, double dy) {
  double angle = AngleOf(dx, dy);

  for (const VertexTip *tip = vertex->tip_list; tip; tip = tip->next_tip) {
    if (std::fabs(tip->angle - angle) < TIP_TOLERANCE)
      return ProbeResult{0, tip->left_sector, tip->right_sector};  // a wall lies along it
  }

  if (!vertex->tip_list) FailInternal("Vertex %d has no tips !", vertex->index);

  // The direction lies in the gap just clockwise of the first tip beyond it,
  // or, past the last tip, in the gap that wraps through 0.
  const VertexTip *tip = vertex->tip_list;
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

namespace {

PointKey KeyOf(double x, double y) {
  // Adding zero makes -0 into +0.
  x += 0.0;
  y += 0.0;
  PointKey key;
  std::memcpy(&key.x, &x, sizeof x);
  std::memcpy(&key.y, &y, sizeof y);
  return key;
}

Vertex *VertexAt(BspBuild &bsp, double x, double y) {
  if (!bsp.vertex_at_filled) {
    for (Vertex *vertex : bsp.level.vertices) bsp.vertex_at.emplace(KeyOf(vertex->x, vertex->y), vertex);
    bsp.vertex_at_filled = true;
  }
  auto found = bsp.vertex_at.find(KeyOf(x, y));
  return found == bsp.vertex_at.end() ? nullptr : found->second;
}

}  // namespace

Vertex *MakeSplitVertex(BspBuild &bsp, const Seg *seg, double x, double y) {
  const bool v1 = bsp.v1_gl_vertices != 0;
  Sector *twin_sector = seg->twin ? seg->twin->sector : nullptr;
  Sector *own_sector = seg->sector;

  // A split exactly at a vertex that is there already (a line's end on the
  // middle of another, or two lines split at one point) takes it: the segs
  // that meet there then share their vertex, in every node form.
  if (Vertex *there = VertexAt(bsp, x, y)) {
    there->ref_count += seg->twin ? 4 : 2;
    AddNewTip(bsp, there, AngleOf(-seg->delta_x, -seg->delta_y), own_sector, twin_sector);
    AddNewTip(bsp, there, AngleOf(seg->delta_x, seg->delta_y), twin_sector, own_sector);
    return there;
  }

  Vertex *vertex = bsp.level.AllocVertex();
  vertex->x = x;
  vertex->y = y;
  vertex->ref_count = seg->twin ? 4 : 2;
  if (bsp.level.make_gl_nodes && (!v1 || !bsp.level.make_normal_nodes))
    NumberGL(bsp, vertex);
  else
    NumberNormal(bsp, vertex);

  AddNewTip(bsp, vertex, AngleOf(-seg->delta_x, -seg->delta_y), own_sector, twin_sector);
  AddNewTip(bsp, vertex, AngleOf(seg->delta_x, seg->delta_y), twin_sector, own_sector);
  bsp.vertex_at.emplace(KeyOf(x, y), vertex);

  // The normal nodes need a normal-numbered vertex at the same place, since
  // the GL one is numbered in GL_VERT only.
  if (bsp.level.make_normal_nodes && bsp.level.make_gl_nodes && !v1) {
    Vertex *copy = bsp.level.AllocVertex();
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

  Vertex *vertex = bsp.level.AllocVertex();
  vertex->ref_count = start->ref_count;
  if (bsp.level.make_normal_nodes)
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
