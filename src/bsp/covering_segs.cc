#include "bsp/covering_segs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace {

// Whole numbers this size keep every product below exact in 64 bits.
constexpr double kWholeLimit = 1 << 24;

bool Whole(double v, int64_t *out) {
  if (!(std::fabs(v) <= kWholeLimit) || std::floor(v) != v) return false;
  *out = static_cast<int64_t>(v);
  return true;
}

uint64_t Mix(uint64_t h, uint64_t bits) {
  h = (h ^ bits) * 0xBF58476D1CE4E5B9u;
  return h ^ (h >> 29);
}

}  // namespace

bool CoveringSegs::Key::operator==(const Key &other) const {
  if (whole != other.whole) return false;
  if (whole) return dx == other.dx && dy == other.dy && cross == other.cross;
  return ax == other.ax && ay == other.ay && bx == other.bx && by == other.by;
}

CoveringSegs::CoveringSegs(size_t linedefs) {
  size_t size = 16;
  while (size < 4 * linedefs) size *= 2;
  entries_.assign(size, Entry{});
}

CoveringSegs::Key CoveringSegs::KeyOf(const Vertex *a, const Vertex *b, int64_t *from, int64_t *to) {
  Key key{};
  int64_t ax, ay, bx, by;
  if (Whole(a->x, &ax) && Whole(a->y, &ay) && Whole(b->x, &bx) && Whole(b->y, &by) && (ax != bx || ay != by)) {
    const int64_t g = std::gcd(bx - ax, by - ay);
    key.whole = true;
    key.dx = (bx - ax) / g;
    key.dy = (by - ay) / g;
    key.cross = ax * key.dy - ay * key.dx;
    *from = ax * key.dx + ay * key.dy;
    *to = bx * key.dx + by * key.dy;
    return key;
  }
  key.ax = a->x, key.ay = a->y, key.bx = b->x, key.by = b->y;
  *from = *to = 0;
  return key;
}

uint64_t CoveringSegs::Hash(const Key &key) {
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

const Seg *CoveringSegs::Covering(const Vertex *a, const Vertex *b, const Sides &sides) const {
  if (!sides.front) return nullptr;
  int64_t from, to;
  const Key key = KeyOf(a, b, &from, &to);
  // The stretches of the earlier segs along the line, the same way and
  // dividing the same sides: one of them may hold the whole stretch, or several
  // end to end (a line drawn over a row of shorter ones).
  stretches_.clear();
  const Seg *first = nullptr;
  for (size_t slot = Slot(key); entries_[slot].seg; slot = Next(slot)) {
    const Entry &entry = entries_[slot];
    if (!(entry.sides == sides) || !(entry.key == key)) continue;
    if (entry.from <= from && to <= entry.to) return entry.seg;
    if (entry.to <= from || entry.from >= to) continue;
    stretches_.push_back({entry.from, entry.to});
    if (!first || entry.seg->linedef->index < first->linedef->index) first = entry.seg;
  }
  if (stretches_.size() < 2) return nullptr;
  std::sort(stretches_.begin(), stretches_.end());
  int64_t reached = from;
  for (const auto &[start, end] : stretches_) {
    if (start > reached) return nullptr;
    reached = std::max(reached, end);
  }
  return reached >= to ? first : nullptr;
}

void CoveringSegs::Remember(const Seg *seg, const Sides &sides) {
  Entry entry;
  entry.key = KeyOf(seg->start_vertex, seg->end_vertex, &entry.from, &entry.to);
  entry.sides = sides;
  entry.seg = seg;
  size_t slot = Slot(entry.key);
  while (entries_[slot].seg) slot = Next(slot);
  entries_[slot] = entry;
}
