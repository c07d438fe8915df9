// The line-of-sight search over chains of portals.
//
// A line in general position that crosses a portal goes on, until a wall,
// through a chain of portals p1, p2, …, and the sectors on either side of
// all of them see each other. After crossing p_k a line is inside one of
// p_k's two sectors, so the next linedef it crosses is one of theirs (in
// the maps sight_flow_fit.h lets the search work on, whose linedefs do not
// cross), and a linedef of theirs that it does not cross first it never
// reaches before that one.
//
// The search runs from each portal crossed one way (a directed portal) and
// finds the sectors of every chain that starts there. It keeps the cone of
// lines that follow the chain so far (sight_cone.h), exactly:
// - the next portal q must be crossed after p_k (for linedefs that do not
//   cross, the same for every line of the cone: which side of each other's
//   line they lie on decides);
// - no other linedef of p_k's two sectors may be crossed between p_k and q:
//   each such linedef w that lies between them for some way of crossing it
//   cuts the lines crossing it that way out of the cone, which leaves at
//   most two convex pieces, each followed on its own.
// A chain stops where no piece is left, and early where it can find
// nothing new: the lines of a chain through q are lines from q, so they
// reach only what the search from q found, once that search is done.
#ifndef TARVIK_REJECT_SIGHT_FLOW_H
#define TARVIK_REJECT_SIGHT_FLOW_H

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

#include "reject/sight_cone.h"
#include "reject/sight_map.h"
#include "reject/sight_reach.h"

// What each directed portal's search found, as a row of sector bits, shared
// by the threads: a row is read only once its search is finished (its flag
// set after the row is written), so what a thread reads never changes; only
// how much work it saves depends on the schedule, never the rows.
class SightPortalRows {
 public:
  SightPortalRows(const SightReach &reach, int sectors);

  size_t Words() const { return words_; }
  uint64_t *Row(int directed) { return rows_.data() + static_cast<size_t>(directed) * words_; }
  // The row once its search is finished, else null.
  const uint64_t *Finished(int directed) const;
  void Finish(int directed);

  // Bytes the rows take for a map.
  static uint64_t Bytes(const SightMap &map);

 private:
  size_t words_;
  std::vector<uint64_t> rows_;
  std::vector<std::atomic<uint8_t>> finished_;
};

class SightFlow {
 public:
  SightFlow(const SightMap &map, const SightReach &reach, SightPortalRows &rows);

  // Fills the row of a directed portal and finishes it, unless the search
  // takes more than `budget` steps (0: no limit); then the row keeps what
  // was found (all of it true) and false is returned.
  bool From(int directed, uint64_t budget);

 private:
  struct Crossing {
    int directed, line, left, right;  // the linedef, and its ends left and right of the lines
  };
  struct Frame {
    std::vector<SightNext> near;  // lines of the portal's sectors the cone may cross after it
    std::vector<SightCone> pieces, split;
    std::vector<uint64_t> might;
  };

  void Follow(size_t depth, const SightCone &cone, const Crossing &x, const uint64_t *might);
  void CutOut(std::vector<SightCone> &pieces, std::vector<SightCone> &out, const Crossing &q, const SightNext &line);
  void MarkPortal(int line);
  Crossing Across(int directed) const;
  const uint64_t *Narrow(Frame &frame, const uint64_t *might, const Crossing &q);
  bool NothingNew(const uint64_t *might) const;

  const SightMap &map_;
  const SightReach &reach_;
  SightPortalRows &rows_;
  uint64_t *found_ = nullptr;  // the row being filled
  uint64_t steps_left_ = 0;
  bool limited_ = false, over_ = false;
  std::deque<Frame> frames_;
};

#endif
