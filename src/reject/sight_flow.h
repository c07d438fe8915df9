// The line-of-sight search from one sector over chains of portals.
//
// A line in general position that crosses a portal of sector s goes on,
// until a wall, through a chain of portals p1, p2, …, and the sectors on
// either side of each of them are the sectors that line meets beside s.
// After crossing p_k a line is inside one of p_k's two sectors, so the
// next linedef it crosses is one of theirs (in the maps sight_flow_fit.h
// lets the search work on, whose linedefs do not cross), and a linedef of
// theirs that it does not cross first it never reaches before that one.
// The search walks these chains keeping the cone of lines that follow the
// chain so far (sight_cone.h), exactly, either way across each portal:
// - the next portal q must be crossed after p_k (for linedefs that do not
//   cross, the same for every line of the cone: which side of each other's
//   line they lie on decides);
// - no other linedef of p_k's two sectors may be crossed between p_k and q:
//   each such linedef w that lies between them for some way of crossing it
//   cuts the lines crossing it that way out of the cone, which leaves at
//   most two convex pieces, each followed on its own.
// A chain stops where no piece is left, and early where every sector it
// could still reach already sees s: a chain that enters a sector whose own
// search this thread has finished reaches only sectors that sector sees.
#ifndef TARVIK_REJECT_SIGHT_FLOW_H
#define TARVIK_REJECT_SIGHT_FLOW_H

#include <cstdint>
#include <deque>
#include <vector>

#include "reject/sight_cone.h"
#include "reject/sight_map.h"
#include "reject/sight_reach.h"
#include "reject/sight_table.h"

class SightFlow {
 public:
  SightFlow(const SightMap &map, const SightReach &reach, SightTable &table);

  // Marks in the table every sector that sees `sector`.
  void From(int sector);

 private:
  struct Frame {
    std::vector<int> near;  // lines of the sector the cone may cross after the portal
    std::vector<SightCone> pieces, split;
    std::vector<uint64_t> might;
  };

  struct Crossing {
    int line, left, right;  // the linedef, and its ends left and right of the lines
  };
  void Follow(size_t depth, const SightCone &cone, const Crossing &x, const uint64_t *might);
  void CutOut(std::vector<SightCone> &pieces, std::vector<SightCone> &out, const Crossing &x, const Crossing &q,
              int line);
  void MarkPortal(int line);
  bool NothingNew(const uint64_t *might) const;

  const SightMap &map_;
  const SightReach &reach_;
  SightTable &table_;
  int source_ = 0;
  std::deque<Frame> frames_;
  std::vector<char> finished_;  // per sector: its own search done by this thread
};

#endif
