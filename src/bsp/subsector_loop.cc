#include "bsp/subsector_loop.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "bsp/partition_line.h"
#include "bsp/seg_geometry.h"
#include "level/level.h"

namespace {

// A gap shorter than this is left: its ends are one point in the lumps.
constexpr double MIN_CLOSING_LENGTH = 1.0 / 256;

bool Meet(const Vertex *a, const Vertex *b) { return a->x == b->x && a->y == b->y; }

bool Meets(const Seg *seg, const Seg *next) { return Meet(seg->end_vertex, next->start_vertex); }

bool IsClosedChain(Seg *const *segs, size_t count) {
  for (size_t i = 0; i < count; i++)
    if (!Meets(segs[i], segs[(i + 1) % count])) return false;
  return true;
}

bool IsClosedLoop(const Subsector *subsector) {
  for (const Seg *seg = subsector->seg_list; seg; seg = seg->next_seg)
    if (!Meets(seg, seg->next_seg ? seg->next_seg : subsector->seg_list)) return false;
  return true;
}

// Orders chain[1..] so that each seg follows the one before it; false when
// some seg has none to follow.
bool FollowFrom(std::vector<Seg *> *chain) {
  // Chain [A, C, B] with A to B to C: at i = 1 the search finds B at 2 and swaps it with C. With
  // several matches the first is taken, with no going back.
  for (size_t i = 1; i < chain->size(); i++) {
    size_t next = i;
    while (next < chain->size() && !Meets((*chain)[i - 1], (*chain)[next])) next++;
    if (next == chain->size()) return false;
    std::swap((*chain)[i], (*chain)[next]);
  }
  return true;
}

// The segs as one chain from the one seg no other seg ends at; false when
// they are no such chain.
bool OneChain(const Subsector *subsector, std::vector<Seg *> *chain) {
  chain->clear();
  for (Seg *seg = subsector->seg_list; seg; seg = seg->next_seg) chain->push_back(seg);
  const size_t count = chain->size();
  size_t first = count;
  for (size_t i = 0; i < count; i++) {
    bool follows_some = false;
    // A zero-length seg meets itself, so it must not count as its own predecessor.
    for (size_t j = 0; j < count; j++) follows_some |= j != i && Meets((*chain)[j], (*chain)[i]);
    if (follows_some) continue;
    if (first != count) return false;  // two loose starts
    first = i;
  }
  // No loose start: the list is empty, or each seg follows another, as in a closed loop.
  if (first == count) return false;
  std::swap((*chain)[0], (*chain)[first]);
  return FollowFrom(chain);
}

bool OutsideTheSet(const Seg *miniseg, const Subsector *sub) {
  const double e = LINE_TOLERANCE;
  for (const Seg *seg = sub->seg_list; seg; seg = seg->next_seg) {
    if (!seg->linedef) continue;
    const DividingLine line = LineOfPartition(seg);
    auto distance = [&](double x, double y) {
      return (x * line.delta_y - y * line.delta_x + line.cross_offset) / line.p_length;
    };
    const double a = distance(miniseg->start_x, miniseg->start_y);
    const double b = distance(miniseg->end_x, miniseg->end_y);
    // With both ends on the line the miniseg stays, and so does one that crosses it (a = 5, b =
    // -5). One end must be clearly behind and neither clearly ahead.
    if (a <= e && b <= e && (a < -e || b < -e)) return true;
  }
  return false;
}

}  // namespace

void FollowLoop(Seg **segs, int count) {
  const size_t n = static_cast<size_t>(count);
  if (IsClosedChain(segs, n)) return;
  std::vector<Seg *> chain(segs, segs + n);
  // FollowFrom leaves the join from last to first untested, hence the second check before anything
  // is written back.
  if (FollowFrom(&chain) && IsClosedChain(chain.data(), n)) std::copy(chain.begin(), chain.end(), segs);
}

void CloseOpenChain(BspBuild &bsp, Subsector *subsector) {
  if (IsClosedLoop(subsector)) return;  // as nearly every subsector is
  std::vector<Seg *> chain;
  // A lone real seg (a wall standing in the void, whose leaf no partition
  // closed) is closed by a miniseg back along it: a loop of no area, which
  // renderers draw as the wall alone.
  if (!OneChain(subsector, &chain) || (chain.size() == 1 && !chain.front()->linedef)) return;
  Vertex *from = chain.back()->end_vertex;
  Vertex *to = chain.front()->start_vertex;
  if (Meet(from, to)) return;
  Seg closing{};
  SetSegLine(&closing, from->x, from->y, to->x, to->y);
  if (closing.p_length < MIN_CLOSING_LENGTH) return;
  for (const Seg *seg : chain)
    if (PerpDistance(&closing, seg->start_x, seg->start_y) < -LINE_TOLERANCE) return;

  Seg *miniseg = bsp.AllocSeg();
  miniseg->start_vertex = from;
  miniseg->end_vertex = to;
  miniseg->sector = chain.front()->sector;
  miniseg->origin_linedef = chain.back()->origin_linedef;
  miniseg->out_index = -1;
  RecalcSeg(miniseg);
  chain.push_back(miniseg);
  for (size_t i = 0; i + 1 < chain.size(); i++) chain[i]->next_seg = chain[i + 1];
  chain.back()->next_seg = nullptr;
  subsector->seg_list = chain.front();
}

void DropMinisegsOutside(Subsector *subsector) {
  // The link is the pointer that leads to the seg, so dropping the head needs no special case.
  // Only real segs decide what is outside, so earlier removals never change a later answer.
  for (Seg **link = &subsector->seg_list; *link;) {
    Seg *seg = *link;
    if (seg->linedef || !OutsideTheSet(seg, subsector)) {
      link = &seg->next_seg;
      continue;
    }
    *link = seg->next_seg;
    seg->next_seg = nullptr;
    // Out of every subsector, and out of every lump.
    seg->out_index = RemovedSeg;
    seg->collapsed = 1;
    // The partner stays in its own subsector and must not point at a removed seg.
    if (seg->twin) seg->twin->twin = nullptr;
    seg->twin = nullptr;
  }
}
