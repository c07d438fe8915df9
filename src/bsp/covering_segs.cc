#include "bsp/covering_segs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>

namespace {

// Whole numbers this size keep every product below exact in 64 bits.
constexpr double kWholeLimit = 1 << 24;

bool Whole(double v, int64_t *out) {
  if (!(std::fabs(v) <= kWholeLimit)) return false;
  *out = static_cast<int64_t>(v);
  return static_cast<double>(*out) == v;
}

uint64_t Mix(uint64_t h, uint64_t bits) {
  h = (h ^ bits) * 0xBF58476D1CE4E5B9u;
  return h ^ (h >> 29);
}

}  // namespace

bool CoveringSegs::Stretch::SameLine(const Stretch &other) const {
  if (whole != other.whole) return false;
  if (whole) return dx == other.dx && dy == other.dy && cross == other.cross;
  return ax == other.ax && ay == other.ay && bx == other.bx && by == other.by;
}

CoveringSegs::CoveringSegs(size_t linedefs) {
  size_t size = 16;
  while (size < 4 * linedefs) size *= 2;
  slots_.assign(size, 0);
  entries_.reserve(2 * linedefs);
}

CoveringSegs::Stretch CoveringSegs::StretchOf(const Vertex *a, const Vertex *b) {
  Stretch stretch{};
  int64_t ax, ay, bx, by;
  if (Whole(a->x, &ax) && Whole(a->y, &ay) && Whole(b->x, &bx) && Whole(b->y, &by) && (ax != bx || ay != by)) {
    // Most lines run along an axis: their reduced deltas need no division.
    const int64_t g = ax == bx ? std::abs(by - ay) : ay == by ? std::abs(bx - ax) : std::gcd(bx - ax, by - ay);
    stretch.whole = true;
    stretch.dx = (bx - ax) / g;
    stretch.dy = (by - ay) / g;
    stretch.cross = ax * stretch.dy - ay * stretch.dx;
    stretch.from = ax * stretch.dx + ay * stretch.dy;
    stretch.to = bx * stretch.dx + by * stretch.dy;
  } else {
    stretch.ax = a->x, stretch.ay = a->y, stretch.bx = b->x, stretch.by = b->y;
  }
  stretch.hash = Hash(stretch);
  return stretch;
}

uint64_t CoveringSegs::Hash(const Stretch &key) {
  uint64_t h = 0x9E3779B97F4A7C15u;
  if (key.whole) {
    for (int64_t v : {key.dx, key.dy, key.cross}) h = Mix(h, static_cast<uint64_t>(v));
    return h;
  }
  for (double v : {key.ax, key.ay, key.bx, key.by}) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    h = Mix(h, bits);
  }
  return h;
}

const Seg *CoveringSegs::Covering(const Stretch &stretch, const Sides &sides) const {
  if (!sides.front) return nullptr;
  const int64_t from = stretch.from, to = stretch.to;
  // The stretches of the earlier segs along the line, the same way and
  // dividing the same sides: one of them may hold the whole stretch, or
  // several end to end (a line drawn over a row of shorter ones).
  // The one named is the lowest linedef's among those that do.
  auto lower = [](const Seg *a, const Seg *b) { return !a || b->linedef->index < a->linedef->index ? b : a; };
  stretches_.clear();
  const Seg *whole = nullptr, *first = nullptr;
  for (size_t slot = Slot(stretch, sides); slots_[slot] != 0; slot = Next(slot)) {
    const Entry &entry = entries_[static_cast<size_t>(slots_[slot] - 1)];
    if (!(entry.sides == sides) || !entry.stretch.SameLine(stretch)) continue;
    if (entry.stretch.from <= from && to <= entry.stretch.to) whole = lower(whole, entry.seg);
    if (whole || entry.stretch.to <= from || entry.stretch.from >= to) continue;
    stretches_.push_back({entry.stretch.from, entry.stretch.to});
    first = lower(first, entry.seg);
  }
  if (whole) return whole;
  if (stretches_.size() < 2) return nullptr;
  std::sort(stretches_.begin(), stretches_.end());
  int64_t reached = from;
  for (const auto &[start, end] : stretches_) {
    if (start > reached) return nullptr;
    reached = std::max(reached, end);
  }
  return reached >= to ? first : nullptr;
}

void CoveringSegs::Remember(const Stretch &stretch, const Seg *seg, const Sides &sides) {
  size_t slot = Slot(stretch, sides);
  while (slots_[slot] != 0) slot = Next(slot);
  entries_.push_back({stretch, sides, seg});
  slots_[slot] = static_cast<int32_t>(entries_.size());
}
