// The visibility search from one point: which other points a sight line
// passing close to the point u might also pass close to, before a wall
// stops it. It may answer too many points, never too few: the exact test
// of each answer is the sight tracer's (sight_tracer.h).
//
// The search floods sectors through portals with closed arcs of directions
// seen from u, starting with every direction in the sectors of the lines
// that end at u. Walls inside a sector are ignored (the arcs only narrow at
// portals), which keeps the search simple and on the safe side. A sector
// reached again with directions it was reached with before adds nothing,
// so the flood ends, and what it finds does not depend on the order it
// goes in. A sector keeps its directions as few joined arcs; its points
// are held against them once the flood is over.
//
// Sight passes from sector to sector only through portals: a sector whose
// boundary has a gap leaks no sight through the gap here.
//
// On a map whose sectors fill their areas (sight_areas.h), a sector's
// sides are where its linedefs say, so a portal whose far side holds u is
// not followed: a line from u crosses a line once, from u's side, and
// could only come into the sector through it.
#ifndef TARVIK_REJECT_SIGHT_SEARCH_H
#define TARVIK_REJECT_SIGHT_SEARCH_H

#include <cstdint>
#include <vector>

#include "reject/sight_map.h"

// The directions from r turning counter-clockwise to l, ends included,
// less than half a turn; or every direction.
struct SightArc {
  int64_t rx = 0, ry = 0, lx = 0, ly = 0;
  bool full = true;
};

bool ArcHolds(const SightArc &arc, int64_t dx, int64_t dy);
// False when the two arcs share no direction.
bool IntersectArcs(const SightArc &a, const SightArc &b, SightArc &out);
// The union of two arcs that share a direction, when it is one arc of less
// than half a turn; false (out untouched) otherwise.
bool JoinArcs(const SightArc &a, const SightArc &b, SightArc &out);

class SightSearch {
 public:
  // `sides_hold`: the map's sectors fill their areas.
  SightSearch(const SightMap &map, bool sides_hold);

  // The points numbered above u that the search reaches from u, each once.
  const std::vector<int> &Candidates(int u);
  // The sectors the last search reached, and the arcs each kept.
  const std::vector<int> &Reached() const { return touched_; }
  const std::vector<SightArc> &ArcsOf(int sector) const { return reached_[static_cast<size_t>(sector)]; }

 private:
  void Reach(int sector, const SightArc &arc);
  static void AddJoined(std::vector<SightArc> &arcs, const SightArc &arc);
  void Visit(int u, int sector, const SightArc &arc);
  void ListPoints(int u, int sector);

  const SightMap &map_;
  const bool sides_hold_;
  std::vector<std::vector<SightArc>> reached_;  // per sector, this search's arcs
  std::vector<int> touched_;                    // sectors with arcs to clear
  // Sectors waiting for a visit, in the order they were reached, each
  // once, with the arcs it gathered meanwhile.
  std::vector<int> queue_;
  std::vector<std::vector<SightArc>> waiting_;
  std::vector<char> queued_;
  std::vector<SightArc> visiting_;
  std::vector<int> marks_;  // per point: the search that listed it, plus one
  std::vector<int> candidates_;
};

#endif
