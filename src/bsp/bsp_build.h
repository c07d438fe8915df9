// The node builder's working state for one level.
#ifndef TARVIK_BSP_BSP_BUILD_H
#define TARVIK_BSP_BSP_BUILD_H

#include <cstdint>
#include <deque>
#include <vector>

#include "base/progress.h"
#include "base/report.h"
#include "base/thread_budget.h"
#include "bsp/bsp_records.h"
#include "level/level.h"
#include "level/record_array.h"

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

// The walls leaving each vertex (its tips, sorted by angle), by the vertex:
// the map's records know nothing of the node builder's. One open-addressed
// table keyed by the vertex's address; what a lookup finds does not depend
// on where the vertex lies in memory, only how long it takes.
class VertexTipLists {
 public:
  // The vertex's first tip, none when it has none.
  VertexTip *First(const Vertex *vertex) const;
  // Where the vertex's first tip is kept, empty at the first call. Valid
  // until the next call for another vertex.
  VertexTip *&FirstOf(const Vertex *vertex);
  // Room for this many vertices without growing.
  void Reserve(size_t vertices);

 private:
  struct Slot {
    const Vertex *vertex;
    VertexTip *first;
  };
  size_t Home(const Vertex *vertex) const;
  void Grow(size_t size);
  std::vector<Slot> slots_;
  size_t count_ = 0;
};

// How the candidates of nodes waiting for their turn are scored ahead, on
// a lent thread (lookahead_scorer.h).
struct AheadSettings {
  // A candidate scored ahead is given up only this far above the cheapest
  // before it, so that the choice survives the few splits made before the
  // node's turn (PartitionSearch::AheadJob).
  int64_t margin = 2000;
  // A job not started when its node's turn comes is scored then all the
  // same, not withdrawn: every waiting node goes through the scoring
  // ahead, whatever the timing. For tests.
  bool score_every_job = false;
};

// The node builder's state for one level: the map it builds on, where its
// texts and ticks go, its settings, the records it makes (segs, subsectors,
// nodes, vertex tips; split vertices join the map's vertices) and the pools
// its seg blocks and intersections live in. Records never move once made.
class BspBuild {
 public:
  BspBuild(Level &level, Report &report, Progress &progress, int split_factor,
           bool v1_gl_vertices, int search_threads = 1, ThreadBudget *thread_budget = nullptr)
      : level_(level),
        report_(report),
        progress_(progress),
        split_factor_(split_factor),
        v1_gl_vertices_(v1_gl_vertices),
        search_threads_(search_threads),
        thread_budget_(thread_budget) {}
  BspBuild(const BspBuild &) = delete;
  BspBuild &operator=(const BspBuild &) = delete;

  Level &level() const { return level_; }
  Report &report() const { return report_; }
  Progress &progress() const { return progress_; }
  int split_factor() const { return split_factor_; }  // the tunable factor of the partition costs
  bool v1_gl_vertices() const { return v1_gl_vertices_; }  // GL vertices in whole units
  int search_threads() const { return search_threads_; }  // threads that may score a big node
  void set_search_threads(int threads) { search_threads_ = threads; }
  // Where the threads beyond the caller's come from: the run's budget, or
  // none, when the search may use all of search_threads() at any time.
  ThreadBudget *thread_budget() const { return thread_budget_; }

  // The records the build makes, and the output numbers handed out so far.
  RecordArray<Seg> segs{"seg"};
  RecordArray<Subsector> subsectors{"subsector"};
  RecordArray<Node> nodes{"node"};
  RecordArray<VertexTip> vertex_tips{"vertex tip"};
  AheadSettings ahead;
  int next_seg_index = 0;
  int next_node_index = 0;

  Seg *AllocSeg() { return segs.Alloc(); }
  Subsector *AllocSubsector() { return subsectors.Alloc(); }
  Node *AllocNode() { return nodes.Alloc(); }
  VertexTip *AllocVertexTip() { return vertex_tips.Alloc(); }
  // The tips of every vertex, by the vertex.
  VertexTipLists &tips() { return tips_; }
  const VertexTipLists &tips() const { return tips_; }
  Seg *SegAt(int n) const { return segs.At(n); }
  Subsector *SubsectorAt(int n) const { return subsectors.At(n); }

  BlockPool &blocks() { return blocks_; }
  CutPool &cuts() { return cuts_; }
  std::vector<CoveredStretch> &covered() { return covered_; }  // of the node being divided
  const std::vector<CoveredStretch> &covered() const { return covered_; }
  // Of the block the search found no line for.
  std::vector<const Seg *> &leaf_segs() { return leaf_segs_; }
  // The partition line of each linedef side, by linedef number and side;
  // made before the first seg, never moved.
  std::vector<DividingLine> &dividing_lines() { return dividing_lines_; }
  // Stand-ins for the linedefs of lines that divide sectors (no map line
  // lies on them): the minisegs along such a line take one as the line
  // they lie on. Never written.
  std::deque<Linedef> &divider_lines() { return divider_lines_; }

  // The vertex exactly at (x, y), or none: a split landing exactly on a
  // vertex takes that vertex, so segs meeting there share it. The table of
  // places is filled from the level's vertices at the first call.
  Vertex *VertexAt(double x, double y);
  // A vertex made at a place VertexAt found empty.
  void AddVertexPlace(Vertex *vertex) { vertex_at_.Add(vertex); }

 private:
  Level &level_;
  Report &report_;
  Progress &progress_;
  int split_factor_;
  bool v1_gl_vertices_;
  int search_threads_;
  ThreadBudget *thread_budget_;
  BlockPool blocks_;
  CutPool cuts_;
  std::vector<CoveredStretch> covered_;
  std::vector<const Seg *> leaf_segs_;
  std::vector<DividingLine> dividing_lines_;
  std::deque<Linedef> divider_lines_;
  VertexTipLists tips_;
  VertexPlaces vertex_at_;
  bool vertex_at_filled_ = false;
};

#endif
