#include "bsp/seg_division.h"

#include <cmath>
#include <utility>

#include "bsp/seg_blocks.h"
#include "bsp/seg_geometry.h"
#include "bsp/seg_place.h"
#include "bsp/vertex_tips.h"
#include "base/report.h"
#include "level/level.h"
#include "level/record_array.h"

namespace {

// Gaps along the partition shorter than this get no miniseg.
constexpr double MIN_MINISEG_LENGTH = 0.2;

Intersection *TakeCut(BspBuild &bsp) {
  if (!bsp.cuts().free_list) return bsp.cuts().store.Alloc();
  Intersection *cut = bsp.cuts().free_list;
  bsp.cuts().free_list = cut->next_cut;
  return cut;
}

bool IsListed(const Intersection *cuts, const Vertex *vertex) {
  for (const Intersection *cut = cuts; cut; cut = cut->next_cut)
    if (cut->vertex == vertex) return true;
  return false;
}

// Links cut into the list, after the last entry whose distance is not
// greater, so equal distances stay in the order recorded.
void InsertByDistance(Intersection **cuts, Intersection *cut) {
  Intersection *current = *cuts;
  while (current && current->next_cut) current = current->next_cut;
  while (current && cut->distance_along < current->distance_along) current = current->prev_cut;

  cut->prev_cut = current;
  if (current) {
    cut->next_cut = current->next_cut;
    current->next_cut = cut;
  } else {
    cut->next_cut = *cuts;
    *cuts = cut;
  }
  if (cut->next_cut) cut->next_cut->prev_cut = cut;
}

void SplitPoint(const Seg *seg, const Seg *partition, double a, double b, double *x, double *y) {
  if (partition->delta_y == 0 && seg->delta_x == 0) {
    *x = seg->start_x;
    *y = partition->start_y;
  } else if (partition->delta_x == 0 && seg->delta_y == 0) {
    *x = partition->start_x;
    *y = seg->start_y;
  } else {
    double t = a / (a - b);
    *x = seg->delta_x == 0 ? seg->start_x : seg->start_x + t * seg->delta_x;
    *y = seg->delta_y == 0 ? seg->start_y : seg->start_y + t * seg->delta_y;
  }
}

// Whether a seg lying on the partition covers the stretch from c to d on
// that side: a wall along the line, or the piece of a line the partition
// was chosen from. A miniseg there would run along the same edge.
bool Covered(const BspBuild &bsp, int side, const Intersection *c, const Intersection *d) {
  for (const CoveredStretch &stretch : bsp.covered())
    if (stretch.side == side && stretch.from <= c->distance_along + LINE_TOLERANCE &&
        stretch.to >= d->distance_along - LINE_TOLERANCE)
      return true;
  return false;
}

Seg *MakeMiniseg(BspBuild &bsp, Vertex *from, Vertex *to, Sector *sector, const Seg *partition) {
  Seg *seg = bsp.AllocSeg();
  seg->start_vertex = from;
  seg->end_vertex = to;
  seg->sector = sector;
  seg->out_index = -1;
  seg->origin_linedef = partition->origin_linedef;
  RecalcSeg(seg);
  return seg;
}

// Minisegs along the gap from c to d, one facing each side, as twins; a
// side where a seg on the line covers the gap already gets none.
void MakeMinisegPair(BspBuild &bsp, const Seg *partition, SegBlock *left, SegBlock *right,
                     const Intersection *from, const Intersection *to, Sector *ahead_sector,
                     Sector *back_sector, SideExtremes *extremes) {
  const bool right_covered = Covered(bsp, 0, from, to);
  const bool left_covered = Covered(bsp, 1, from, to);
  Seg *ahead = nullptr;
  Seg *back = nullptr;
  if (!right_covered) {
    ahead = MakeMiniseg(bsp, from->vertex, to->vertex, ahead_sector, partition);
    FileSegInBlock(bsp, right, ahead);
    if (extremes) extremes->right.Grow(ahead);
  }
  if (!left_covered) {
    back = MakeMiniseg(bsp, to->vertex, from->vertex, back_sector, partition);
    FileSegInBlock(bsp, left, back);
    if (extremes) extremes->left.Grow(back);
  }
  if (ahead && back) {
    ahead->twin = back;
    back->twin = ahead;
  }
}

// Lays minisegs across the gap between two consecutive intersections where
// the partition runs through open space, and reports gaps that cannot be
// closed.
void CloseGap(BspBuild &bsp, const Seg *partition, SegBlock *left, SegBlock *right, const Intersection *c,
              const Intersection *d, SideExtremes *extremes) {
  if (!c->opens_ahead && !d->opens_back) return;  // a wall or the void lies between

  double gap = std::fabs(c->distance_along - d->distance_along);
  if (gap < LINE_TOLERANCE) return;

  const Vertex *cv = c->vertex;
  const Vertex *dv = d->vertex;
  if (gap < MIN_MINISEG_LENGTH) {
    bsp.report().MinorWarning("Skipping very short seg (len=%1.3f) near (%1.1f,%1.1f)\n", gap, cv->x, cv->y);
    return;
  }

  if (c->opens_ahead && d->opens_back) {
    // A line dividing sectors (no linedef of its own) runs between sectors
    // by design: its mismatches are no news.
    const bool divides_sectors = partition->linedef == nullptr;
    if (!divides_sectors && (c->ahead_right != d->back_left || c->ahead_left != d->back_right))
      bsp.report().MinorWarning("Sector mismatch between (%1.1f,%1.1f) -> (%1.1f,%1.1f)\n", cv->x, cv->y,
                       dv->x, dv->y);
    // Minisegs along such a line face whichever sector each side ends up
    // with: not known here.
    MakeMinisegPair(bsp, partition, left, right, c, d, divides_sectors ? nullptr : c->ahead_right,
                    divides_sectors ? nullptr : d->back_right, extremes);
    return;
  }

  // Open at one end only: the sector there is not closed. The subsectors on
  // both sides are closed all the same, so that no GL subsector is left
  // with a hole; which sector the minisegs face is not known.
  if (c->opens_ahead)
    bsp.report().MinorWarning("Sector #%d is unclosed near (%1.1f,%1.1f) -> (%1.1f,%1.1f)\n",
                     c->ahead_right->index, cv->x, cv->y, dv->x, dv->y);
  else
    bsp.report().MinorWarning("Sector #%d is unclosed near (%1.1f,%1.1f) -> (%1.1f,%1.1f)\n",
                     d->back_left->index, dv->x, dv->y, cv->x, cv->y);
  MakeMinisegPair(bsp, partition, left, right, c, d, nullptr, nullptr, extremes);
}

constexpr int RIGHT = 0;
constexpr int LEFT = 1;

// Out of line: the division's inner loop stays small enough to inline.
[[gnu::noinline]] void NoteCovered(BspBuild &bsp, const Seg *seg, const Seg *partition, int side) {
  double from = AlongDistance(partition, seg->start_x, seg->start_y);
  double to = AlongDistance(partition, seg->end_x, seg->end_y);
  if (from > to) std::swap(from, to);
  bsp.covered().push_back({from, to, side});
}

// A block of the divided tree as the walk passes it, and the blocks at the
// same place in the two side trees.
//
// Every block tree of a level has the same top box and halves it the same
// way, and the block FileSegInBlock files a seg in depends on nothing but
// the seg's ends. So a seg whose ends have not moved since it was filed in
// the block at this place would come down, refiled from a side's top block,
// to the side's block at this very place: the walk puts it there at once.
// A side block is made when the first seg lands at its place, through the
// block above as filing makes it, so the side trees get the blocks
// refiling would give them, made in the same order; and each seg heads its
// block's list in walk order, as refiled, so every list comes out the same.
struct Place {
  Place *up;          // the place of the block above; none at the top
  int which;          // the block is children[which] of the one above
  SegBlock *side[2];  // [RIGHT], [LEFT]; none until a seg lands here or below
  // Segs put at this place or below, not yet counted in side[]. Refiling
  // counts a seg in every block on its way down; the walk adds them up once
  // per place instead, when the place is done, to the same totals.
  int real[2];
  int mini[2];
};

SegBlock *SideBlockAt(BspBuild &bsp, Place *place, int side) {
  if (!place->side[side]) place->side[side] = ChildBlock(bsp, SideBlockAt(bsp, place->up, side), place->which);
  return place->side[side];
}

// Where DivideSeg sends the segs it puts on a side.
struct SideFiling {
  BspBuild &bsp;
  SegBlock *top[2];  // [RIGHT], [LEFT]
  SegExtremes *extremes[2];  // [RIGHT], [LEFT]; none when not wanted
  // The place the seg being divided was filed at; none where the side trees
  // do not share the divided tree's top box.
  Place *place;

  void File(int side, Seg *seg) {
    if (extremes[side]) extremes[side]->Grow(seg);
    // A split moves the seg's ends (and its twin's, and makes pieces):
    // those take the whole way down.
    if (!place || seg->moved_since_filed) {
      FileSegInBlock(bsp, top[side], seg);
      return;
    }
    HoldSeg(SideBlockAt(bsp, place, side), seg);
    (seg->linedef ? place->real : place->mini)[side]++;
  }
};

// Inlined into the walk: most segs leave at the first test (callgrind: 47 M
// instructions more on freedoom2 when the compiler keeps it out of line).
[[gnu::always_inline]] inline void DivideInto(BspBuild &bsp, Seg *seg, const Seg *partition,
                                              SideFiling *filing, Intersection **cuts,
                                              SplitWatcher *watcher);

// Counts the segs put at the place in its side blocks, and passes them on
// to the place above.
void CountPlace(Place *place) {
  for (int side : {RIGHT, LEFT}) {
    if (place->real[side] == 0 && place->mini[side] == 0) continue;
    place->side[side]->real_count += place->real[side];
    place->side[side]->mini_count += place->mini[side];
    if (!place->up) continue;
    place->up->real[side] += place->real[side];
    place->up->mini[side] += place->mini[side];
  }
}

// Divides every seg of the tree under block, then gives its sub-blocks back.
// Pieces that a split links into a list here are divided when the walk
// reaches them.
void WalkBlock(BspBuild &bsp, SegBlock *block, Place *place, const Seg *partition, SideFiling *filing,
               Intersection **cuts, SplitWatcher *watcher) {
  bsp.progress().Tick();

  while (Seg *seg = block->seg_list) {
    block->seg_list = seg->next_seg;
    seg->next_seg = nullptr;
    seg->owner_block = nullptr;
    filing->place = place;
    DivideInto(bsp, seg, partition, filing, cuts, watcher);
  }

  for (int which : {0, 1}) {
    SegBlock *&child = block->children[which];
    if (!child) continue;
    Place below{place, which, {nullptr, nullptr}, {0, 0}, {0, 0}};
    WalkBlock(bsp, child, place ? &below : nullptr, partition, filing, cuts, watcher);
    if (place) CountPlace(&below);
    RecycleBlock(bsp, child);
    child = nullptr;
  }

  block->real_count = 0;
  block->mini_count = 0;
}

bool SameBox(const SegBlock *a, const SegBlock *b) {
  return a->x1 == b->x1 && a->y1 == b->y1 && a->x2 == b->x2 && a->y2 == b->y2;
}

}  // namespace

void SeparateSegs(BspBuild &bsp, SegBlock *block, const Seg *partition, SegBlock *left, SegBlock *right,
                  Intersection **cuts, SplitWatcher *watcher, SideExtremes *extremes) {
  SideFiling filing{bsp,
                    {right, left},
                    {extremes ? &extremes->right : nullptr, extremes ? &extremes->left : nullptr},
                    nullptr};
  bsp.covered().clear();
  Place top{nullptr, 0, {right, left}, {0, 0}, {0, 0}};
  bool same_places = SameBox(block, left) && SameBox(block, right);
  WalkBlock(bsp, block, same_places ? &top : nullptr, partition, &filing, cuts, watcher);
  if (same_places) CountPlace(&top);
}

void DivideSeg(BspBuild &bsp, Seg *seg, const Seg *partition, SegBlock *left, SegBlock *right,
               Intersection **cuts, SplitWatcher *watcher) {
  SideFiling filing{bsp, {right, left}, {nullptr, nullptr}, nullptr};
  DivideInto(bsp, seg, partition, &filing, cuts, watcher);
}

namespace {

inline void DivideInto(BspBuild &bsp, Seg *seg, const Seg *partition, SideFiling *filing,
                       Intersection **cuts, SplitWatcher *watcher) {
  // Segs of the partition's own linedef lie on its line by definition.
  double a = 0;
  double b = 0;
  if (seg->origin_linedef != partition->origin_linedef) {
    const double na = PerpNumerator(partition, seg->start_x, seg->start_y);
    const double nb = PerpNumerator(partition, seg->end_x, seg->end_y);
    // Far on one side: a seg of that side that touches nothing, without
    // dividing. Most segs of a node are.
    const SegPlace far = FarPlace(na, nb, NEAR_DISTANCE * partition->p_length);
    if (far == SegPlace::Right) {
      filing->File(RIGHT, seg);
      return;
    }
    if (far == SegPlace::Left) {
      filing->File(LEFT, seg);
      return;
    }
    a = na / partition->p_length;
    b = nb / partition->p_length;
  }

  // The place the partition's scoring counted the seg in.
  const double e = LINE_TOLERANCE;
  const SegPlace place = PlaceOf(a, b);
  if (place == SegPlace::On) {
    RecordIntersection(bsp, cuts, seg->start_vertex, partition);
    RecordIntersection(bsp, cuts, seg->end_vertex, partition);
    double dot = seg->delta_x * partition->delta_x + seg->delta_y * partition->delta_y;
    const int side = dot >= 0 ? RIGHT : LEFT;
    NoteCovered(bsp, seg, partition, side);
    filing->File(side, seg);
    return;
  }

  if (place == SegPlace::Right) {
    if (a < e)
      RecordIntersection(bsp, cuts, seg->start_vertex, partition);
    else if (b < e)
      RecordIntersection(bsp, cuts, seg->end_vertex, partition);
    filing->File(RIGHT, seg);
    return;
  }

  if (place == SegPlace::Left) {
    if (a > -e)
      RecordIntersection(bsp, cuts, seg->start_vertex, partition);
    else if (b > -e)
      RecordIntersection(bsp, cuts, seg->end_vertex, partition);
    filing->File(LEFT, seg);
    return;
  }

  double x;
  double y;
  SplitPoint(seg, partition, a, b, &x, &y);
  Seg *piece = BreakSeg(bsp, seg, x, y, watcher);
  RecordIntersection(bsp, cuts, seg->end_vertex, partition);

  if (a < 0) {
    filing->File(LEFT, seg);
    filing->File(RIGHT, piece);
  } else {
    filing->File(RIGHT, seg);
    filing->File(LEFT, piece);
  }
}

// A piece is a new seg: it belongs to no kept set of the partition
// search's tallies and has no place of its own among them yet.
void ForgetTallies(Seg *piece) {
  piece->tally_set = 0;
  piece->tally_slot = 0;
}

}  // namespace

Seg *BreakSeg(BspBuild &bsp, Seg *seg, double x, double y, SplitWatcher *watcher) {
  Vertex *vertex = MakeSplitVertex(bsp, seg, x, y);
  if (watcher) watcher->SegChanging(seg);

  Seg *piece = bsp.AllocSeg();
  *piece = *seg;
  piece->next_seg = nullptr;
  ForgetTallies(piece);

  seg->end_vertex = vertex;
  RecalcSeg(seg);
  piece->start_vertex = vertex;
  RecalcSeg(piece);

  Seg *twin = seg->twin;
  if (!twin) return piece;

  // The twin's new piece is linked right beside it, in a block (which must
  // count it) or in a subsector finished earlier.
  if (twin->owner_block) CountSegInChain(twin->owner_block, twin);
  if (watcher) watcher->SegChanging(twin);

  Seg *twin_piece = bsp.AllocSeg();
  *twin_piece = *twin;
  ForgetTallies(twin_piece);
  piece->twin = twin_piece;
  twin_piece->twin = piece;

  twin->start_vertex = vertex;
  RecalcSeg(twin);
  twin_piece->end_vertex = vertex;
  RecalcSeg(twin_piece);

  twin->next_seg = twin_piece;
  return piece;
}

void RecordIntersection(BspBuild &bsp, Intersection **cuts, Vertex *vertex, const Seg *partition) {
  if (IsListed(*cuts, vertex)) return;

  Intersection *cut = TakeCut(bsp);
  cut->vertex = vertex;
  cut->distance_along = AlongDistance(partition, vertex->x, vertex->y);

  const VertexTip *tips = bsp.tips().First(vertex);
  ProbeResult back = ProbeVertex(tips, vertex, -partition->delta_x, -partition->delta_y);
  cut->opens_back = back.open;
  cut->back_left = back.left;
  cut->back_right = back.right;

  ProbeResult ahead = ProbeVertex(tips, vertex, partition->delta_x, partition->delta_y);
  cut->opens_ahead = ahead.open;
  cut->ahead_left = ahead.left;
  cut->ahead_right = ahead.right;

  InsertByDistance(cuts, cut);
}

void MakeMinisegs(BspBuild &bsp, const Seg *partition, SegBlock *left, SegBlock *right, Intersection **cuts,
                  SideExtremes *extremes) {
  for (const Intersection *c = *cuts; c && c->next_cut; c = c->next_cut)
    CloseGap(bsp, partition, left, right, c, c->next_cut, extremes);

  bsp.covered().clear();
  while (Intersection *cut = *cuts) {
    *cuts = cut->next_cut;
    cut->next_cut = bsp.cuts().free_list;
    bsp.cuts().free_list = cut;
  }
}
