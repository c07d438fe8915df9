// The node builder's working state for one level: the level it builds on,
// the settings the build reads, and the pools its seg blocks and
// intersections live in.
#ifndef TARVIK_BSP_BSP_BUILD_H
#define TARVIK_BSP_BSP_BUILD_H

#include <cstdint>
#include <deque>
#include <vector>

#include "level/level.h"
#include "level/record_array.h"
#include "level/records.h"

// Seg blocks live in an arena whose elements never move; recycled ones wait
// on a last-in first-out list linked through children[0].
struct BlockPool {
  std::deque<SegBlock> arena;
  SegBlock *free_list = nullptr;
};

// Intersections live in chunks that never move, and are recycled last in,
// first out through next_cut, so a node costs no heap traffic once the pool
// has grown to the longest list of the level.
struct CutPool {
  RecordArray<Intersection> store{"intersection"};
  Intersection *free_list = nullptr;
};

// A stretch of the partition line that a seg lying on it covers, on the
// side the seg went to: no miniseg is laid over it there.
struct CoveredStretch {
  double from, to;  // along the partition, from <= to
  int side;         // 0 right, 1 left
};

// Vertices by their exact place, in one open-addressed table (no node per
// entry to allocate): a split landing exactly on a vertex takes it.
class VertexPlaces {
 public:
  Vertex *Find(double x, double y) const;
  void Add(Vertex *vertex);
  bool empty() const { return count_ == 0; }

 private:
  struct Slot {
    uint64_t x, y;
    Vertex *vertex;
  };
  static uint64_t Bits(double v);
  size_t Home(uint64_t x, uint64_t y) const;
  void Grow();
  std::vector<Slot> slots_;
  size_t count_ = 0;
};

struct BspBuild {
  BspBuild(Level &level, int split_factor, bool v1_gl_vertices)
      : level(level), split_factor(split_factor), v1_gl_vertices(v1_gl_vertices) {}
  BspBuild(const BspBuild &) = delete;
  BspBuild &operator=(const BspBuild &) = delete;

  Level &level;
  int split_factor;     // the tunable factor of the partition costs
  bool v1_gl_vertices;  // GL vertices in whole units
  int search_threads = 1;  // threads that may score the candidates of a big node
  BlockPool blocks;
  CutPool cuts;
  std::vector<CoveredStretch> covered;  // of the node being divided
  std::vector<const Seg *> leaf_segs;   // of the block the search found no line for
  // The partition line of each linedef side, by linedef number and side;
  // made before the first seg, never moved.
  std::vector<DividingLine> dividing_lines;
  // Stand-ins for the linedefs of lines that divide sectors (no map line
  // lies on them): the minisegs along such a line take one as the line
  // they lie on. Never written.
  std::deque<Linedef> divider_lines;
  // Every vertex by its place, once the first split asks: a split landing
  // exactly on a vertex takes that vertex, so segs meeting there share it.
  VertexPlaces vertex_at;
  bool vertex_at_filled = false;
};

#endif
