// Vertex tips (the walls leaving each vertex) and the vertices the BSP build
// adds to a level.
#ifndef TARVIK_BSP_VERTEX_TIPS_H
#define TARVIK_BSP_VERTEX_TIPS_H

#include "bsp/bsp_build.h"
#include "bsp/bsp_records.h"

constexpr double TIP_TOLERANCE = 1.0 / 1024.0;

struct ProbeResult {
  int open;
  Sector *left;
  Sector *right;
};

void BuildVertexTips(BspBuild &bsp);
void AddTip(VertexTipLists &tips, const Vertex *vertex, VertexTip *tip);
// What lies around a vertex in the direction (dx, dy), from its first tip
// (tips.First(vertex)).
ProbeResult ProbeVertex(const VertexTip *first, const Vertex *vertex, double dx, double dy);
Vertex *MakeSplitVertex(BspBuild &bsp, const Seg *seg, double x, double y);
Vertex *NewVertexDegenerate(BspBuild &bsp, const Vertex *start, const Vertex *end);

#endif
