#include "bsp/tree_finishing.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>
#include <vector>

#include "bsp/node_tree.h"
#include "bsp/seg_geometry.h"
#include "bsp/subsector_loop.h"
#include "bsp/vertex_tips.h"
#include "base/report.h"
#include "base/thread_budget.h"
#include "base/thread_crew.h"
#include "level/level.h"

namespace {

// Hands out the next output numbers to a subsector's segs, in list order.
void NumberSegs(BspBuild &bsp, Subsector *subsector) {
  subsector->seg_total = 0;
  for (Seg *seg = subsector->seg_list; seg; seg = seg->next_seg) {
    seg->out_index = bsp.next_seg_index++;
    subsector->seg_total++;
  }
}

// Counts the places where a seg does not end exactly where the next one
// (wrapping round to the first) starts.
void CheckClosure(BspBuild &bsp, const Subsector *subsector) {
  int gaps = 0;
  int segs = 0;
  for (const Seg *seg = subsector->seg_list; seg; seg = seg->next_seg) {
    const Seg *next = seg->next_seg ? seg->next_seg : subsector->seg_list;
    if (seg->end_vertex->x != next->start_vertex->x ||
        seg->end_vertex->y != next->start_vertex->y)
      gaps++;
    segs++;
  }
  if (gaps > 0)
    bsp.report().MinorWarning("Subsector #%d near (%1.1f,%1.1f) is not closed (%d gaps, %d segs)\n",
                     subsector->out_index, subsector->middle_x, subsector->middle_y, gaps,
                     segs);
}

bool IsPlainSector(const Sector *sector) { return sector && !sector->special_tag; }

// Whole-number position a vertex will take in the normal nodes.
bool SameIntegerPoint(const Vertex *a, const Vertex *b) {
  return std::trunc(a->x) == std::trunc(b->x) && std::trunc(a->y) == std::trunc(b->y);
}

// Relinks the subsector's list without the segs `drop` selects; the segs
// taken out are marked removed, the kept ones wait for new numbers.
template <typename Drop>
void RelinkSegs(Subsector *subsector, Drop drop) {
  Seg *head = nullptr;
  Seg **tail = &head;
  Seg *next = nullptr;
  for (Seg *seg = subsector->seg_list; seg; seg = next) {
    next = seg->next_seg;
    if (drop(seg)) {
      seg->out_index = RemovedSeg;
      continue;
    }
    seg->out_index = -1;
    *tail = seg;
    tail = &seg->next_seg;
  }
  *tail = nullptr;
  subsector->seg_list = head;
}

}  // namespace

namespace {

// Subsectors a thread claims at a time.
constexpr int ORDER_RUN = 256;

// Each subsector's segs in clockwise order. A subsector's order reads and
// writes its own segs only, so the subsectors are shared out among the
// threads the budget lends; the order of each is the same whoever sorts it.
void OrderEverySubsectorsSegs(BspBuild &bsp) {
  const int count = bsp.subsectors.count();
  const int runs = (count + ORDER_RUN - 1) / ORDER_RUN;
  const BorrowedThreads extra(bsp.thread_budget(),
                              std::min(bsp.search_threads(), runs) - 1);
  std::atomic<int> next_run{0};
  auto order_runs = [&](int) {
    for (int run; (run = next_run.fetch_add(1)) < runs;) {
      const int end = std::min(count, (run + 1) * ORDER_RUN);
      for (int n = run * ORDER_RUN; n < end; n++) ClockwiseOrder(bsp.SubsectorAt(n));
    }
  };
  if (extra.count() == 0) {
    order_runs(0);
    return;
  }
  ThreadCrew crew(1 + extra.count());
  crew.Run(1 + extra.count(), order_runs);
}

}  // namespace

void OrderAllSubsectors(BspBuild &bsp) {
  bsp.progress().Tick();
  OrderEverySubsectorsSegs(bsp);
  for (int n = 0; n < bsp.subsectors.count(); n++) {
    Subsector *subsector = bsp.SubsectorAt(n);
    CloseOpenChain(bsp, subsector);
    NumberSegs(bsp, subsector);
    CheckClosure(bsp, subsector);
    CheckSubsectorSectors(bsp, subsector);
  }
}

namespace {

// A subsector takes its sector from its first seg. The tree divides until
// every subsector's real segs face one sector; what is left mixed is a
// convex set no line of its segs divides (lines of two sectors lying over
// each other, or a line whose sector is not the one around it), and part of
// its area will report the first seg's sector.
void WarnIfTwoSectors(BspBuild &bsp, const Subsector *subsector) {
  const Sector *first = nullptr;
  for (const Seg *seg = subsector->seg_list; seg; seg = seg->next_seg) {
    if (!seg->linedef || !seg->sector) continue;
    if (!first) first = seg->sector;
    if (seg->sector == first) continue;
    bsp.report().Warning("Subsector #%d of %s near (%1.1f,%1.1f) faces sectors #%d and #%d, and no line of it divides them\n",
                             subsector->out_index, bsp.level().name().c_str(), subsector->middle_x,
                             subsector->middle_y, first->index, seg->sector->index);
    return;
  }
}

}  // namespace

void CheckSubsectorSectors(BspBuild &bsp, Subsector *subsector) {
  WarnIfTwoSectors(bsp, subsector);
  const Seg *reference = subsector->seg_list;
  while (reference && !IsPlainSector(reference->sector)) reference = reference->next_seg;
  if (!reference) return;

  const Sector *expected = reference->sector;
  for (const Seg *seg = reference->next_seg; seg; seg = seg->next_seg) {
    if (!IsPlainSector(seg->sector) || seg->sector == expected) continue;
    if (seg->linedef)
      bsp.report().MinorWarning("Sector #%d has sidedef facing #%d (line #%d) near (%1.0f,%1.0f).\n",
                       expected->index, seg->sector->index, seg->linedef->index,
                       subsector->middle_x, subsector->middle_y);
    else
      bsp.report().MinorWarning("Sector #%d has sidedef facing #%d near (%1.0f,%1.0f).\n",
                       expected->index, seg->sector->index, subsector->middle_x,
                       subsector->middle_y);
  }
}

namespace {

void SnapSubsecSegs(BspBuild &bsp, Subsector *subsector) {
  int surviving_real = 0;
  Seg *last_collapsed_real = nullptr;

  for (Seg *seg = subsector->seg_list; seg; seg = seg->next_seg) {
    // The copies sit where the vertices they replace sit, so the cached
    // line values (the angle above all) stay right.
    if (seg->start_vertex->normal_copy) seg->start_vertex = seg->start_vertex->normal_copy;
    if (seg->end_vertex->normal_copy) seg->end_vertex = seg->end_vertex->normal_copy;

    if (SameIntegerPoint(seg->start_vertex, seg->end_vertex)) {
      seg->collapsed = 1;
      if (seg->linedef) last_collapsed_real = seg;
    } else if (seg->linedef) {
      surviving_real++;
    }
  }

  if (surviving_real == 0) {
    if (!last_collapsed_real)
      FailInternal("Subsector %d rounded off with NO real segs", subsector->out_index);
    // A subsector must keep a wall: stretch the last one that vanished
    // until its end reaches another whole-number point.
    last_collapsed_real->end_vertex =
        NewVertexDegenerate(bsp, last_collapsed_real->start_vertex, last_collapsed_real->end_vertex);
    last_collapsed_real->collapsed = 0;
  }

  RelinkSegs(subsector, [](const Seg *seg) { return seg->collapsed != 0; });
  if (!subsector->seg_list)
    FailInternal("Subsector %d rounded off to being EMPTY", subsector->out_index);
}

}  // namespace

void SnapAllSubsecs(BspBuild &bsp) {
  bsp.next_seg_index = 0;
  bsp.progress().Tick();
  for (int n = 0; n < bsp.subsectors.count(); n++) {
    Subsector *subsector = bsp.SubsectorAt(n);
    SnapSubsecSegs(bsp, subsector);
    NumberSegs(bsp, subsector);
  }
}

void DropMinisegs(BspBuild &bsp) {
  bsp.progress().Tick();
  bsp.next_seg_index = 0;
  for (int n = 0; n < bsp.subsectors.count(); n++) {
    Subsector *subsector = bsp.SubsectorAt(n);
    RelinkSegs(subsector, [](const Seg *seg) { return seg->linedef == nullptr; });
    if (!subsector->seg_list)
      FailInternal("Subsector %d normalised to being EMPTY", subsector->out_index);
    NumberSegs(bsp, subsector);
  }
}

int TreeHeight(const Node *node) {
  // Depth first with a stack of its own: trees can be thousands deep.
  int height = 1;
  std::vector<std::pair<const Node *, int>> waiting;  // a node and its height above the subtree
  if (node) waiting.push_back({node, 1});
  while (!waiting.empty()) {
    auto [at, above] = waiting.back();
    waiting.pop_back();
    height = std::max(height, above + 1);
    for (const Node *child : {at->right.child_node, at->left.child_node})
      if (child) waiting.push_back({child, above + 1});
  }
  return height;
}
