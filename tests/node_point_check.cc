/*
 * Finds the sector of a point in two independent ways and counts where they differ.
 * ReadMapGeometry turns raw lumps into lines with a sector on either side, and SectorFinder casts
 * rays over those lines. WalkToSubsector goes down the node tree instead, and SubsectorSector
 * turns the subsector it reaches into a sector through a seg's linedef. SamplePoints runs both on
 * random points. Failures are negative and sectors are not, so a walk that ends nowhere gives -3
 * and counts as misrouted.
 */
#include "node_point_check.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "split_mix.h"

namespace {

int U16(const LumpData &d, size_t at) { return d[at] | d[at + 1] << 8; }
int S16(const LumpData &d, size_t at) { return static_cast<int16_t>(U16(d, at)); }

// Positive when b lies left of the line from o to a, negative when right, zero when on it. For o
// (0,0), a (0,64), b (16,40) it is 0 * 40 - 64 * 16 = -1024: right.
double Cross(NodeVertex o, NodeVertex a, NodeVertex b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

constexpr double kStrip = 64;

}  // namespace

LinedefSides MapGeometry::Sides() const {
  LinedefSides sides;
  for (const MapLine &line : lines) sides.push_back({line.sector[0] >= 0, line.sector[1] >= 0});
  return sides;
}

MapGeometry ReadMapGeometry(const LumpData &vertexes, const LumpData &linedefs,
                            const LumpData &sidedefs, bool hexen) {
  // Hexen linedefs carry five special arguments before the sidedefs.
  const size_t size = hexen ? 16 : 14, sides_at = hexen ? 12 : 10;
  MapGeometry map;
  std::vector<NodeVertex> vertices;
  for (size_t at = 0; at + 4 <= vertexes.size(); at += 4)
    vertices.push_back({double(S16(vertexes, at)), double(S16(vertexes, at + 2))});
  std::vector<int> side_sector;
  for (size_t at = 0; at + 30 <= sidedefs.size(); at += 30)
    side_sector.push_back(U16(sidedefs, at + 28));
  auto sector_of = [&](int side) {
    // The number 0xFFFF for "no sidedef" needs no test of its own as long as it lies past the
    // list.
    return side < static_cast<int>(side_sector.size()) ? side_sector[side] : -1;
  };
  auto vertex = [&](int n) {
    return n < static_cast<int>(vertices.size()) ? vertices[n] : NodeVertex{0, 0};
  };
  // The first point sets the bounds outright; otherwise the initial zeros would stay in them for a
  // map that lies wholly at x > 0.
  bool first = true;
  for (size_t at = 0; at + size <= linedefs.size(); at += size) {
    MapLine line{vertex(U16(linedefs, at)), vertex(U16(linedefs, at + 2)),
                 {sector_of(U16(linedefs, at + sides_at)), sector_of(U16(linedefs, at + sides_at + 2))}};
    map.lines.push_back(line);
    for (NodeVertex p : {line.a, line.b}) {
      map.min_x = first ? p.x : std::min(map.min_x, p.x);
      map.max_x = first ? p.x : std::max(map.max_x, p.x);
      map.min_y = first ? p.y : std::min(map.min_y, p.y);
      map.max_y = first ? p.y : std::max(map.max_y, p.y);
      first = false;
    }
  }
  return map;
}

// Only a reference to the map is kept, so the map must outlive the finder. A line is filed in
// every strip it touches, so a ray needs to search just one.
SectorFinder::SectorFinder(const MapGeometry &map) : map_(map) {
  for (int axis = 0; axis < 2; axis++) {
    double lo = axis ? map.min_x : map.min_y, hi = axis ? map.max_x : map.max_y;
    origin_[axis] = lo;
    strips_[axis].resize(static_cast<size_t>((hi - lo) / kStrip) + 1);
    for (uint32_t n = 0; n < map.lines.size(); n++) {
      const MapLine &l = map.lines[n];
      double a = axis ? l.a.x : l.a.y, b = axis ? l.b.x : l.b.y;
      size_t first = Strip(axis, std::min(a, b)), last = Strip(axis, std::max(a, b));
      for (size_t s = first; s <= last; s++) strips_[axis][s].push_back(n);
    }
  }
}

int SectorFinder::SectorAt(NodeVertex p) const {
  int found = Ray(p, 0, +1);
  for (auto [axis, dir] : {std::pair{0, -1}, std::pair{1, +1}, std::pair{1, -1}})
    if (Ray(p, axis, dir) != found) return -2;
  return found;
}

size_t SectorFinder::Strip(int axis, double v) const {
  double s = std::floor((v - origin_[axis]) / kStrip);
  // Points outside the map use the nearest edge strip, and a negative value never reaches the cast
  // to size_t.
  return static_cast<size_t>(std::clamp(s, 0.0, double(strips_[axis].size() - 1)));
}

// Axis 0 casts along x (east or west), axis 1 along y. The sector is that
// of the side facing the point of the nearest line crossed.
int SectorFinder::Ray(NodeVertex p, int axis, int dir) const {
  double along = axis ? p.x : p.y;  // the coordinate the ray keeps
  double from = axis ? p.y : p.x;
  double best = INFINITY;
  int sector = -1;
  for (uint32_t n : strips_[axis][Strip(axis, along)]) {
    const MapLine &l = map_.lines[n];
    double a_keep = axis ? l.a.x : l.a.y, b_keep = axis ? l.b.x : l.b.y;
    // An end exactly on the ray counts as not beyond it, so a corner shared by two lines in a row
    // is crossed once, not twice. Lines parallel to the ray are skipped too, which keeps the
    // division below from being by zero.
    if ((a_keep > along) == (b_keep > along)) continue;
    double a_run = axis ? l.a.y : l.a.x, b_run = axis ? l.b.y : l.b.x;
    double hit = a_run + (along - a_keep) * (b_run - a_run) / (b_keep - a_keep);
    double distance = (hit - from) * dir;
    if (distance <= 0 || distance >= best) continue;
    best = distance;
    sector = l.sector[Cross(l.a, l.b, p) > 0 ? 1 : 0];  // left of the line: side 1
  }
  return sector;
}

int WalkToSubsector(const NodeModel &model, NodeVertex p) {
  if (model.nodes.empty()) return model.subsectors.size() == 1 ? 0 : -1;
  size_t node = model.nodes.size() - 1;
  for (size_t steps = 0; steps <= model.nodes.size(); steps++) {
    const NodeRecord &n = model.nodes[node];
    // The engines' side test: the right child when strictly right of the line.
    double left = n.dy * (p.x - n.x), right = (p.y - n.y) * n.dx;
    const NodeChild &child = n.child[right < left ? 0 : 1];
    if (child.subsector) return static_cast<int>(child.index);
    // Children must come earlier in the list, so the index falls at each step and the walk cannot
    // circle.
    if (child.index >= node) return -1;
    node = child.index;
  }
  return -1;
}

int SubsectorSector(const NodeModel &model, const MapGeometry &map, int subsector) {
  if (subsector < 0 || static_cast<size_t>(subsector) >= model.subsectors.size()) return -3;
  const NodeSubsector &sub = model.subsectors[subsector];
  // The sum is taken in 64 bits so that a large first and count cannot wrap round.
  for (uint64_t n = sub.first; n < uint64_t{sub.first} + sub.count && n < model.segs.size(); n++) {
    const NodeSeg &seg = model.segs[n];
    if (seg.linedef == kNoRecord) continue;
    if (seg.linedef >= map.lines.size() || (seg.side & ~1)) return -3;
    return map.lines[seg.linedef].sector[seg.side];
  }
  return -3;
}

PointFigures SamplePoints(const NodeModel &model, const MapGeometry &map,
                          const SectorFinder &finder, uint64_t seed, int samples) {
  PointFigures figures;
  SplitMix random(seed);
  for (int n = 0; n < samples; n++) {
    // Two separate initialisers fix the order of the draws: x takes the first, y the second.
    double u = random.Unit(), v = random.Unit();
    NodeVertex p{map.min_x + u * (map.max_x - map.min_x), map.min_y + v * (map.max_y - map.min_y)};
    figures.sampled++;
    int expected = finder.SectorAt(p);
    if (expected == -1) continue;
    if (expected == -2) {
      figures.ambiguous++;
      continue;
    }
    figures.inside++;
    if (SubsectorSector(model, map, WalkToSubsector(model, p)) != expected) figures.misrouted++;
  }
  return figures;
}
