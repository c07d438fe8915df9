// The segs made so far, by the line they run along, so that a linedef drawn
// over another makes no seg where one already runs the same way over the
// whole stretch between the same two sectors (or the same sector and the
// void), with the same two-sided flag. Editors leave such lines (a wall
// drawn twice, or drawn again over part of itself); two segs there would
// be drawn over each other, and no GL subsector could list both in one
// closed loop. A seg that differs in what lies behind it is kept: a solid
// wall drawn over a window must stay solid, to the eye and to the game's
// sight checks, which follow segs.
#ifndef TARVIK_BSP_COVERING_SEGS_H
#define TARVIK_BSP_COVERING_SEGS_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "bsp/bsp_records.h"

class CoveringSegs {
 public:
  // Sized once for the level: open addressing, no allocation per seg.
  explicit CoveringSegs(size_t linedefs);

  // What a seg divides: the sector it faces, the sector behind it (none
  // for a one-sided line) and its linedef's two-sided flag.
  struct Sides {
    const Sector *front, *behind;
    bool two_sided;
    bool operator==(const Sides &) const = default;
  };

  // The line through a and b pointing from a to b, and where a and b lie
  // along it: worked out once for a seg's test and its record.
  struct Stretch {
    bool whole;             // the ends are whole numbers: the line, reduced
    int64_t dx, dy, cross;  // whole: reduced deltas and a·(dy, −dx)
    double ax, ay, bx, by;  // otherwise: the ends themselves
    int64_t from, to;       // whole: where the ends lie along the line
    uint64_t hash;          // of the line
    bool SameLine(const Stretch &other) const;
  };
  static Stretch StretchOf(const Vertex *a, const Vertex *b);

  // The seg made before that runs the stretch's way along its line over
  // the whole stretch, dividing the same sides, or else one of several that
  // cover it end to end (the lowest linedef's, either way); or none. A side without a sector in front is
  // never covered. Lines with ends that are not whole numbers are matched
  // by their ends only.
  const Seg *Covering(const Stretch &stretch, const Sides &sides) const;
  void Remember(const Stretch &stretch, const Seg *seg, const Sides &sides);

 private:
  struct Entry {
    Stretch stretch;
    Sides sides;
    const Seg *seg;
  };
  static uint64_t Hash(const Stretch &stretch);
  // The line's hash and the sector in front: walls along one long line of
  // the map (all at one x, say) facing other sectors keep to other slots.
  size_t Slot(const Stretch &stretch, const Sides &sides) const {
    const uint64_t front = static_cast<uint64_t>(sides.front ? sides.front->index + 1 : 0);
    return static_cast<size_t>((stretch.hash ^ front) * 0x9E3779B97F4A7C15u >> 20) & (slots_.size() - 1);
  }
  size_t Next(size_t slot) const { return (slot + 1) & (slots_.size() - 1); }

  std::vector<int32_t> slots_;  // one more than the entry's place; 0 is free
  std::vector<Entry> entries_;
  mutable std::vector<std::pair<int64_t, int64_t>> stretches_;  // Covering's room
};

#endif
