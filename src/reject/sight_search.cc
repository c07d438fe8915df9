#include "reject/sight_search.h"

#include <utility>

namespace {

int64_t Cross(int64_t ax, int64_t ay, int64_t bx, int64_t by) { return ax * by - ay * bx; }

bool Inside(const SightArc &arc, const SightArc &in) {
  if (arc.full) return true;
  if (in.full) return false;
  // Both under half a turn: both ends inside means the whole arc inside.
  return ArcHolds(arc, in.rx, in.ry) && ArcHolds(arc, in.lx, in.ly);
}

// The directions from u to a line's ends a and b, given from u with turn,
// their cross product. A line through u, or whose line passes through u
// between its ends, can be crossed right beside u in any direction.
SightArc ArcTo(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t turn) {
  SightArc arc;
  arc.full = false;
  if (turn > 0) {
    arc.rx = ax, arc.ry = ay, arc.lx = bx, arc.ly = by;
  } else if (turn < 0) {
    arc.rx = bx, arc.ry = by, arc.lx = ax, arc.ly = ay;
  } else if (ax * bx + ay * by <= 0) {
    arc.full = true;
  } else {
    arc.rx = arc.lx = ax, arc.ry = arc.ly = ay;
  }
  return arc;
}

}  // namespace

bool JoinArcs(const SightArc &a, const SightArc &b, SightArc &out) {
  if (a.full || b.full) return false;
  SightArc shared;
  if (!IntersectArcs(a, b, shared)) return false;
  // Overlapping: the union runs from the right end that the other arc does
  // not hold to the left end that the other does not hold.
  SightArc joined;
  joined.full = false;
  if (ArcHolds(b, a.rx, a.ry))
    joined.rx = b.rx, joined.ry = b.ry;
  else
    joined.rx = a.rx, joined.ry = a.ry;
  if (ArcHolds(b, a.lx, a.ly))
    joined.lx = b.lx, joined.ly = b.ly;
  else
    joined.lx = a.lx, joined.ly = a.ly;
  // Half a turn or more cannot be kept as one arc.
  const int64_t turn = Cross(joined.rx, joined.ry, joined.lx, joined.ly);
  if (!(turn > 0 || (turn == 0 && joined.rx * joined.lx + joined.ry * joined.ly > 0))) return false;
  out = joined;
  return true;
}

bool ArcHolds(const SightArc &arc, int64_t dx, int64_t dy) {
  if (arc.full) return true;
  if (Cross(arc.rx, arc.ry, dx, dy) < 0 || Cross(dx, dy, arc.lx, arc.ly) < 0) return false;
  // An arc of one direction holds that direction, not its opposite.
  if (Cross(arc.rx, arc.ry, arc.lx, arc.ly) == 0) return arc.rx * dx + arc.ry * dy > 0;
  return true;
}

bool IntersectArcs(const SightArc &a, const SightArc &b, SightArc &out) {
  if (a.full) return out = b, true;
  if (b.full) return out = a, true;
  out.full = false;
  if (ArcHolds(a, b.rx, b.ry))
    out.rx = b.rx, out.ry = b.ry;
  else if (ArcHolds(b, a.rx, a.ry))
    out.rx = a.rx, out.ry = a.ry;
  else
    return false;
  if (ArcHolds(a, b.lx, b.ly))
    out.lx = b.lx, out.ly = b.ly;
  else if (ArcHolds(b, a.lx, a.ly))
    out.lx = a.lx, out.ly = a.ly;
  else
    return false;
  const int64_t turn = Cross(out.rx, out.ry, out.lx, out.ly);
  return turn > 0 || (turn == 0 && out.rx * out.lx + out.ry * out.ly > 0);
}

SightSearch::SightSearch(const SightMap &map, bool sides_hold)
    : map_(map),
      sides_hold_(sides_hold),
      reached_(static_cast<size_t>(map.sector_count)),
      waiting_(static_cast<size_t>(map.sector_count)),
      queued_(static_cast<size_t>(map.sector_count), 0),
      marks_(map.points.size(), 0) {}

void SightSearch::Reach(int sector, const SightArc &arc) {
  std::vector<SightArc> &arcs = reached_[sector];
  // The arc that held the last arc turned away is tried first next time:
  // wide arcs hold most, and only whether some arc holds it matters.
  for (size_t i = 0; i < arcs.size(); i++)
    if (Inside(arcs[i], arc)) {
      if (i > 0) std::swap(arcs[0], arcs[i]);
      return;
    }
  if (arcs.empty()) touched_.push_back(sector);
  // The sector keeps the union of its arcs, so a later arc that spans two
  // of them is turned away too. Only the new arc is visited; the old
  // directions were or will be.
  AddJoined(arcs, arc);
  // Arcs waiting for a visit join too, so that a sector reached by many
  // arcs before its turn is visited with their union, once.
  AddJoined(waiting_[sector], arc);
  if (!queued_[sector]) {
    queued_[sector] = 1;
    queue_.push_back(sector);
  }
}

// Adds the arc to a union kept as few arcs as it can: arcs that overlap
// become one.
void SightSearch::AddJoined(std::vector<SightArc> &arcs, const SightArc &arc) {
  SightArc kept = arc;
  for (size_t i = 0; i < arcs.size();) {
    if (JoinArcs(arcs[i], kept, kept)) {
      arcs[i] = arcs.back();
      arcs.pop_back();
    } else {
      i++;
    }
  }
  arcs.push_back(kept);
}

void SightSearch::Visit(int u, int sector, const SightArc &arc) {
  const SightPoint &p = map_.points[u];
  const int end = map_.portal_start[sector + 1];
  for (int k = map_.portal_start[sector]; k < end; k++) {
    const SightSectorLine &portal = map_.sector_portals[static_cast<size_t>(k)];
    const int64_t ax = portal.ax - p.x, ay = portal.ay - p.y;
    const int64_t bx = portal.bx - p.x, by = portal.by - p.y;
    // Positive: u lies left of a to b, on the far side.
    const int64_t turn = Cross(ax, ay, bx, by);
    if (turn > 0 && sides_hold_ && portal.one_way) continue;
    SightArc through;
    if (IntersectArcs(arc, ArcTo(ax, ay, bx, by, turn), through)) Reach(portal.next, through);
  }
}

// Once the flood is over, each reached sector's points are held against
// the arcs it kept (their union is every direction that reached it), each
// point once per sector rather than once per arc that came.
void SightSearch::ListPoints(int u, int sector) {
  const SightPoint &p = map_.points[u];
  const std::vector<SightArc> &arcs = reached_[sector];
  const int end = map_.point_start[sector + 1];
  for (int k = map_.point_start[sector]; k < end; k++) {
    const SightSectorPoint &point = map_.sector_points[static_cast<size_t>(k)];
    if (point.point <= u || marks_[point.point] == u + 1) continue;
    for (const SightArc &arc : arcs)
      if (ArcHolds(arc, point.x - p.x, point.y - p.y)) {
        marks_[point.point] = u + 1;
        candidates_.push_back(point.point);
        break;
      }
  }
}

const std::vector<int> &SightSearch::Candidates(int u) {
  candidates_.clear();
  for (int sector : touched_) reached_[sector].clear();
  touched_.clear();
  for (int index : map_.point_lines[u]) {
    const SightLine &line = map_.lines[index];
    if (line.front >= 0) Reach(line.front, SightArc());
    if (line.back >= 0) Reach(line.back, SightArc());
  }
  // First in, first out: a sector waits while the sectors nearer u, in
  // steps, are visited, and gathers their arcs meanwhile.
  for (size_t next = 0; next < queue_.size(); next++) {
    const int sector = queue_[next];
    queued_[sector] = 0;
    visiting_.swap(waiting_[sector]);
    waiting_[sector].clear();
    for (const SightArc &arc : visiting_) Visit(u, sector, arc);
  }
  queue_.clear();
  for (int sector : touched_) ListPoints(u, sector);
  return candidates_;
}
