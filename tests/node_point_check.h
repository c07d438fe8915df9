// Walks sample points down a node tree and compares the sector each lands
// in with the sector that rays cast over the map's linedefs find it in.
#ifndef TARVIK_TESTS_NODE_POINT_CHECK_H
#define TARVIK_TESTS_NODE_POINT_CHECK_H

#include <cstdint>
#include <string>
#include <vector>

#include "node_output_reader.h"

struct MapLine {
  NodeVertex a, b;
  int sector[2];  // facing the right (0) and left (1) side; -1 for none
};

// The lines of a map, read from its own lumps.
struct MapGeometry {
  std::vector<MapLine> lines;
  double min_x = 0, min_y = 0, max_x = 0, max_y = 0;

  LinedefSides Sides() const;
};

MapGeometry ReadMapGeometry(const LumpData &vertexes, const LumpData &linedefs,
                            const LumpData &sidedefs, bool hexen = false);

// The sector all four axis rays from a point agree on; -1 in the void; -2
// where they disagree (an unclosed or overlapping sector) or where a ray's
// nearest line is two lines on the same place that face the point with
// different sectors (E3M6 of Freedoom has such a pair).
class SectorFinder {
 public:
  explicit SectorFinder(const MapGeometry &map);
  int SectorAt(NodeVertex p) const;

 private:
  size_t Strip(int axis, double v) const;
  int Ray(NodeVertex p, int axis, int dir) const;

  const MapGeometry &map_;
  double origin_[2];
  // Lines filed in 64-unit strips across each axis, so that a ray meets only
  // the lines of its strip.
  std::vector<std::vector<uint32_t>> strips_[2];
};

// The subsector a point reaches from the root, taking sides as the engines
// do; -1 when the walk does not end in a subsector.
int WalkToSubsector(const NodeModel &model, NodeVertex p);

// The sector of a subsector: that of the side of its first seg on a
// linedef; -3 when there is none.
int SubsectorSector(const NodeModel &model, const MapGeometry &map, int subsector);

struct PointFigures {
  long sampled = 0, inside = 0, ambiguous = 0, misrouted = 0;
};

// Samples points evenly over the map's bounding box (splitmix64 from
// `seed`, so every machine draws the same points) and counts those in a
// sector that the nodes route to another.
PointFigures SamplePoints(const NodeModel &model, const MapGeometry &map,
                          const SectorFinder &finder, uint64_t seed, int samples);

#endif
