// The map's portals as the chain search (sight_flow.h) crosses them: each
// portal either way (a directed portal), and the linedefs a line may cross
// next. After crossing a portal a line is inside one of the portal's two
// sectors, so it crosses next a linedef of one of them, one that lies
// after the portal for some way of crossing it.
#ifndef TARVIK_REJECT_SIGHT_REACH_H
#define TARVIK_REJECT_SIGHT_REACH_H

#include <vector>

#include "reject/sight_map.h"

// A linedef after a directed portal: whether it is crossed after the
// portal by the lines that have its end a on their left (ab), b (ba).
struct SightNext {
  int line;
  bool ab, ba;
};

class SightReach {
 public:
  explicit SightReach(const SightMap &map);

  // Directed portal 2k + 0 is the k-th portal crossed with its end a on the
  // lines' left, 2k + 1 the other way; -1 for a wall.
  int Directed(int line, int way) const {
    const int number = number_[static_cast<size_t>(line)];
    return number < 0 ? -1 : 2 * number + way;
  }
  int DirectedCount() const { return static_cast<int>(2 * lines_.size()); }
  int Line(int directed) const { return lines_[static_cast<size_t>(directed / 2)]; }
  const SightNext *NextBegin(int directed) const { return next_.data() + next_start_[static_cast<size_t>(directed)]; }
  const SightNext *NextEnd(int directed) const { return next_.data() + next_start_[static_cast<size_t>(directed) + 1]; }

 private:
  std::vector<int> number_;  // per line: its number among portals, or -1
  std::vector<int> lines_;   // per portal: its line
  std::vector<size_t> next_start_;
  std::vector<SightNext> next_;
};

// Whether every line that crosses linedef xl–xr with xl on its left and
// the linedef wl–wr with wl on its left crosses the second after the first.
// The two must not cross each other (sight_flow_fit.h); for such linedefs
// the order is the same for every line crossing both so.
bool CrossedAfter(const SightMap &map, int xl, int xr, int wl, int wr);

#endif
