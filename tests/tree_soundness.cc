#include "tree_soundness.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// A corner this far outside an edge breaks convexity (GL vertices are
// 16.16 fixed point: rounding moves a corner by far less).
constexpr double kBulge = 1.0 / 64;

constexpr size_t kFaultsKept = 20;

void Fault(SoundnessFigures &f, const char *what, size_t subsector, NodeVertex near) {
  if (f.faults.size() >= kFaultsKept) return;
  char text[160];
  std::snprintf(text, sizeof text, "subsector %zu near (%.3f,%.3f): %s", subsector, near.x,
                near.y, what);
  f.faults.push_back(text);
}

bool Same(NodeVertex a, NodeVertex b) { return a.x == b.x && a.y == b.y; }

double Cross(NodeVertex o, NodeVertex a, NodeVertex b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

struct Edge {
  NodeVertex a, b;
};

void CheckSectors(const NodeModel &model, const MapGeometry &map, size_t s,
                  SoundnessFigures &f) {
  const NodeSubsector &sub = model.subsectors[s];
  // -2 stands for no real seg seen yet; the first one sets the sector that the others are held
  // against.
  int sector = -2;
  for (uint32_t n = sub.first; n < sub.first + sub.count; n++) {
    const NodeSeg &seg = model.segs[n];
    if (seg.linedef == kNoRecord) continue;
    if (seg.linedef >= map.lines.size()) {
      Fault(f, "a seg names a linedef the map lacks", s, model.Vertex(seg.start));
      continue;
    }
    int facing = map.lines[seg.linedef].sector[seg.side & 1];
    if (sector == -2) sector = facing;
    if (facing == sector) continue;
    f.mixed_sectors++;
    Fault(f, "segs face two sectors", s, model.Vertex(seg.start));
    // Leaving at the first mismatch makes mixed_sectors count subsectors, not segs.
    return;
  }
}

void CheckLoop(const NodeModel &model, size_t s, SoundnessFigures &f) {
  const NodeSubsector &sub = model.subsectors[s];
  std::vector<Edge> edges;
  for (uint32_t n = sub.first; n < sub.first + sub.count; n++)
    edges.push_back({model.Vertex(model.segs[n].start), model.Vertex(model.segs[n].end)});
  const NodeVertex near = edges.empty() ? NodeVertex{0, 0} : edges[0].a;
  // A seg and a seg back along it close a loop of no area: a wall standing
  // alone in the void, its leaf closed by a miniseg back. It is one edge
  // drawn from both ends, not two segs over each other.
  const bool there_and_back = edges.size() == 2 && Same(edges[0].a, edges[1].b) && Same(edges[0].b, edges[1].a) &&
                              (model.segs[sub.first].linedef == kNoRecord) != (model.segs[sub.first + 1].linedef == kNoRecord);
  if (there_and_back && !Same(edges[0].a, edges[0].b)) return;
  bool closed = edges.size() >= 3;
  for (size_t i = 0; i < edges.size(); i++) {
    if (Same(edges[i].a, edges[i].b)) {
      f.zero_length++;
      Fault(f, "a seg of length zero", s, edges[i].a);
    }
    closed &= Same(edges[i].b, edges[(i + 1) % edges.size()].a);
    for (size_t j = 0; j < i; j++) {
      bool along = (Same(edges[i].a, edges[j].a) && Same(edges[i].b, edges[j].b)) ||
                   (Same(edges[i].a, edges[j].b) && Same(edges[i].b, edges[j].a));
      if (!along) continue;
      f.same_edge++;
      Fault(f, "two segs along the same edge", s, edges[i].a);
    }
  }
  if (!closed) {
    f.not_closed++;
    Fault(f, "not a closed loop", s, near);
    return;
  }
  // Clockwise and convex: every corner lies right of, or on, every edge.
  for (const Edge &edge : edges) {
    double length = std::hypot(edge.b.x - edge.a.x, edge.b.y - edge.a.y);
    if (length == 0) continue;
    for (const Edge &other : edges) {
      if (Cross(edge.a, edge.b, other.a) / length <= kBulge) continue;
      f.not_convex++;
      Fault(f, "not convex", s, near);
      return;
    }
  }
}

}  // namespace

SoundnessFigures CheckTreeSoundness(const NodeModel &model, const MapGeometry &map, bool gl) {
  SoundnessFigures f;
  for (size_t s = 0; s < model.subsectors.size(); s++) {
    const NodeSubsector &sub = model.subsectors[s];
    // Added in 64 bits, so that a huge first cannot wrap round and pass.
    if (uint64_t{sub.first} + sub.count > model.segs.size()) {
      Fault(f, "seg range beyond the segs", s, {0, 0});
      continue;
    }
    f.subsectors++;
    CheckSectors(model, map, s, f);
    if (gl) CheckLoop(model, s, f);
  }
  return f;
}
