// The traces from one point that can add nothing to the table, told apart
// without walking them.
//
// On a map whose sectors fill their areas (sight_areas.h), a line through
// the point u meets, between the walls around u, only sectors that u's
// search reached with an arc holding the line's direction or its opposite:
// going out from u either way, the line passes from sector to sector
// across portals the sector it leaves lists, which the search follows with
// closed arcs. The lines beside it (sight_tracer.h) do too, in the limit,
// since the arcs are closed and the sectors at u hold every direction. So
// when every two sectors whose arcs hold d or −d see each other already,
// the trace along d marks nothing new.
//
// At a point where no wall ends, fewer pairs count. A pair of sectors that
// see each other is found by the trace through two points that the lines
// seeing it rest against when pushed as far as they go (sight_tracer.h);
// a line rests against a point only to stay clear of a wall ending there,
// or to keep meeting one of the two sectors, whose outline then passes
// through the point. So from a point with only portals ending at it, a
// trace is needed only for pairs with one of the sectors at the point:
// the fan is given those sectors as its focus, and counts only pairs with
// a sector in it.
//
// The directions are asked in turn, sorted by their angle over half a turn
// (d and −d together); a sweep over the arcs' ends keeps the sectors whose
// arcs hold the direction asked, and how many of their pairs are not seen
// yet. The table only grows, so after a trace that marked something the
// count is taken again. Marks another thread makes between a sector's
// coming in and its going out leave the count too high, never too low:
// that costs a trace, and never skips one that is needed.
#ifndef TARVIK_REJECT_SIGHT_FAN_H
#define TARVIK_REJECT_SIGHT_FAN_H

#include <cstdint>
#include <vector>

#include "reject/sight_search.h"
#include "reject/sight_table.h"

// Whether a's direction comes before b's in a half turn from +x, opposite
// directions counting as one.
bool HalfTurnBefore(int64_t ax, int64_t ay, int64_t bx, int64_t by);

class SightFan {
 public:
  SightFan(int sectors, const SightTable &table);

  // Lays out the arcs of the search just made. With a focus, only pairs
  // with a sector in it count (above).
  void Start(const SightSearch &search, const std::vector<int> &focus);
  // True when the sectors whose arcs hold (dx, dy) or its opposite all see
  // each other (the pairs that count). Directions come in half-turn order
  // after Start.
  bool AllSeen(int64_t dx, int64_t dy);
  // The table changed: counts the pairs not seen again.
  void Recount();

 private:
  struct End {
    int64_t x, y;  // a direction, turned into the upper half
    int sector;
  };
  void Enter(int sector);
  void Leave(int sector);
  int64_t UnseenWith(int sector) const;

  const SightTable &table_;
  std::vector<End> starts_, ends_;
  size_t next_start_ = 0, next_end_ = 0;
  std::vector<int> holding_;   // per sector: how many of its arcs hold the direction
  std::vector<int> place_;     // per sector: where it is in active_
  std::vector<int> active_;    // sectors with an arc holding the direction
  std::vector<int> focus_;     // the sectors pairs must include, or none
  std::vector<char> in_focus_;  // per sector
  int64_t unseen_ = 0;         // pairs of active_ that count, not seen yet
};

#endif
