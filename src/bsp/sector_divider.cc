#include "bsp/sector_divider.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <vector>

#include "bsp/partition_line.h"
#include "bsp/seg_geometry.h"

namespace {

// A divider keeps at least this far from every seg end, so that no end
// counts as on it.
constexpr double CLEARANCE = 4 * LINE_TOLERANCE;

// The most segs a set to divide may have.
constexpr size_t MAX_SEGS = 256;

// How far a divider parallel to a seg keeps from it.
constexpr double SLAB_WIDTH = 1.0;

// Whole points of the written line must fit the 16-bit fields.
constexpr int64_t FIELD_LIMIT = 32767;

// s, t with a s + b t = gcd(a, b), for a, b >= 0.
void ExtendedGcd(int64_t a, int64_t b, int64_t *s, int64_t *t) {
  int64_t old_r = a, r = b, old_s = 1, s_now = 0, old_t = 0, t_now = 1;
  while (r != 0) {
    const int64_t quotient = old_r / r;
    int64_t next = old_r - quotient * r;
    old_r = r;
    r = next;
    next = old_s - quotient * s_now;
    old_s = s_now;
    s_now = next;
    next = old_t - quotient * t_now;
    old_t = t_now;
    t_now = next;
  }
  *s = old_s;
  *t = old_t;
}

int64_t Sign(int64_t v) { return (v > 0) - (v < 0); }

// The line of S's linedef, reduced to a primitive whole direction, as
// numerator = x q - y p + c0 (distance times the direction's length).
struct WholeLine {
  int64_t p, q, c0;
  double length;
  double Numerator(double x, double y) const {
    return x * static_cast<double>(q) - y * static_cast<double>(p) + static_cast<double>(c0);
  }
};

bool WholeLineOf(const Seg *seg, WholeLine *line) {
  const DividingLine exact = LineOfPartition(seg);
  if (exact.fractional || exact.moved || exact.long_partition) return false;
  int64_t p = static_cast<int64_t>(exact.delta_x);
  int64_t q = static_cast<int64_t>(exact.delta_y);
  const int64_t divisor = std::gcd(p, q);
  p /= divisor;
  q /= divisor;
  line->p = p;
  line->q = q;
  line->c0 = static_cast<int64_t>(exact.start_y) * p - static_cast<int64_t>(exact.start_x) * q;
  line->length = std::sqrt(static_cast<double>(p * p + q * q));
  return true;
}

// The nearest distance of a seg end off the line, when the line suits:
// every seg on it and every seg touching it faces `sector`, and nothing
// lies behind it. Infinity when it does not suit.
double NearestEndOff(const WholeLine &line, const std::vector<const Seg *> &segs, const Sector *sector) {
  constexpr double unsuitable = std::numeric_limits<double>::infinity();
  double nearest = unsuitable;
  for (const Seg *seg : segs) {
    const double a = line.Numerator(seg->start_x, seg->start_y) / line.length;
    const double b = line.Numerator(seg->end_x, seg->end_y) / line.length;
    if (a < -LINE_TOLERANCE || b < -LINE_TOLERANCE) return unsuitable;
    const bool on_a = a <= LINE_TOLERANCE;
    const bool on_b = b <= LINE_TOLERANCE;
    // A seg on the line, or a piece of one touching it, goes behind the
    // divider with the line: it must face the line's sector.
    if ((on_a || on_b) && seg->linedef && seg->sector != sector) return unsuitable;
    if (!on_a) nearest = std::min(nearest, a);
    if (!on_b) nearest = std::min(nearest, b);
  }
  return nearest;
}

// A whole point of the line numerator = k near (near_x, near_y).
bool WholePointOn(const WholeLine &line, int64_t k, double near_x, double near_y, SectorDivider *out) {
  // x q - y p = k - c0.
  const int64_t r = k - line.c0;
  int64_t s, t;
  ExtendedGcd(std::llabs(line.q), std::llabs(line.p), &s, &t);
  __int128 x = static_cast<__int128>(Sign(line.q)) * s * r;
  __int128 y = -static_cast<__int128>(Sign(line.p)) * t * r;
  if (line.q == 0) x = 0;
  if (line.p == 0) y = 0;
  // Step along the line, by whole directions, to the point nearest.
  const long double along = ((static_cast<long double>(near_x) - static_cast<long double>(x)) * line.p +
                             (static_cast<long double>(near_y) - static_cast<long double>(y)) * line.q) /
                            static_cast<long double>(line.p * line.p + line.q * line.q);
  if (!(std::fabs(along) < 1e17L)) return false;  // llround needs it to fit 64 bits
  const __int128 steps = static_cast<__int128>(std::llround(static_cast<double>(along)));
  x += steps * line.p;
  y += steps * line.q;
  if (x < -FIELD_LIMIT - 1 || x > FIELD_LIMIT || y < -FIELD_LIMIT - 1 || y > FIELD_LIMIT) return false;
  if (x * line.q - y * line.p != r) return false;
  *out = {static_cast<int>(x), static_cast<int>(y), static_cast<int>(line.p), static_cast<int>(line.q)};
  return true;
}

// How a candidate divider sorts the segs, by the comparisons the division
// makes (seg_division.cc), so that what is judged here is what happens.
struct Sorting {
  bool splits_real = false;
  int real[2] = {0, 0};               // right, left
  const Sector *sector[2] = {nullptr, nullptr};
  bool mixed[2] = {false, false};
  double length[2] = {0, 0};          // of all segs, minisegs too: how big
};

Sorting Sort(const Seg &line, const std::vector<const Seg *> &segs) {
  Sorting sorting;
  const double e = LINE_TOLERANCE;
  for (const Seg *seg : segs) {
    const double a = PerpDistance(&line, seg->start_x, seg->start_y);
    const double b = PerpDistance(&line, seg->end_x, seg->end_y);
    int side;
    if (std::fabs(a) <= e && std::fabs(b) <= e)
      side = seg->delta_x * line.delta_x + seg->delta_y * line.delta_y >= 0 ? 0 : 1;
    else if (a > -e && b > -e)
      side = 0;
    else if (a < e && b < e)
      side = 1;
    else {
      if (seg->linedef) sorting.splits_real = true;
      continue;
    }
    sorting.length[side] += seg->p_length;
    if (!seg->linedef) continue;
    if (sorting.real[side]++ == 0)
      sorting.sector[side] = seg->sector;
    else if (seg->sector != sorting.sector[side])
      sorting.mixed[side] = true;
  }
  return sorting;
}

// How much of the set's walls face each sector.
struct SectorWeights {
  std::vector<std::pair<const Sector *, double>> lengths;
  double Of(const Sector *sector) const {
    for (const auto &[which, length] : lengths)
      if (which == sector) return length;
    return 0;
  }
};

SectorWeights WeighSectors(const std::vector<const Seg *> &segs) {
  SectorWeights weights;
  for (const Seg *seg : segs) {
    if (!seg->linedef) continue;
    auto found = std::find_if(weights.lengths.begin(), weights.lengths.end(),
                              [&](const auto &entry) { return entry.first == seg->sector; });
    if (found == weights.lengths.end())
      weights.lengths.emplace_back(seg->sector, seg->p_length);
    else
      found->second += seg->p_length;
  }
  return weights;
}

// A divider must leave real segs on both sides, split none, and leave one
// side facing a single sector: the other side then holds fewer real segs,
// so dividing again and again ends. Among those, the best cuts off the
// least room.
struct Judgement {
  bool divides = false;
  double weight = 0, size = 0;
  bool BetterThan(const Judgement &other) const {
    if (!other.divides) return divides;
    if (!divides) return false;
    return size < other.size;
  }
};

Judgement Judge(const SectorDivider &divider, const std::vector<const Seg *> &segs, const SectorWeights &weights) {
  Seg line{};
  SetSegLine(&line, divider.x, divider.y, divider.x + divider.dx, divider.y + divider.dy);
  const Sorting sorting = Sort(line, segs);
  Judgement judgement;
  if (sorting.splits_real || sorting.real[0] == 0 || sorting.real[1] == 0) return judgement;
  for (int side = 0; side < 2; side++) {
    if (sorting.mixed[side]) continue;
    Judgement one{true, weights.Of(sorting.sector[side]), sorting.length[side]};
    if (one.BetterThan(judgement)) judgement = one;
  }
  return judgement;
}

// Keeps the better of the divider tried and the best so far.
struct BestDivider {
  const std::vector<const Seg *> &segs;
  const SectorWeights &weights;
  SectorDivider divider{};
  Judgement judgement;
  void Try(const SectorDivider &candidate) {
    const Judgement tried = Judge(candidate, segs, weights);
    if (!tried.BetterThan(judgement)) return;
    judgement = tried;
    divider = candidate;
  }
};

// A line parallel to the seg's own, halfway to the nearest seg end off it.
bool ParallelDivider(const Seg *seg, const std::vector<const Seg *> &segs, SectorDivider *divider) {
  WholeLine line;
  if (!WholeLineOf(seg, &line)) return false;
  const double nearest = NearestEndOff(line, segs, seg->sector);
  if (!std::isfinite(nearest)) return false;
  // One unit off the seg's line, or halfway to the nearest end when that is
  // closer, on a whole line (whole lines of this direction lie 1 / length
  // apart). Close, because the strip the line cuts off takes the seg's
  // sector and runs on past the seg's ends; not closer, because segs it
  // splits must leave pieces long enough to close subsectors with.
  const double wanted = std::min(SLAB_WIDTH, nearest / 2);
  const int64_t k = std::max<int64_t>(std::llround(wanted * line.length),
                                      static_cast<int64_t>(std::ceil(CLEARANCE * line.length)));
  const double offset = static_cast<double>(k) / line.length;
  if (offset < CLEARANCE || offset > nearest - CLEARANCE) return false;
  const double middle_x = (seg->start_x + seg->end_x) / 2;
  const double middle_y = (seg->start_y + seg->end_y) / 2;
  return WholePointOn(line, k, middle_x, middle_y, divider);
}

bool IsWholePoint(double x, double y) {
  return std::trunc(x) == x && std::trunc(y) == y && std::fabs(x) <= FIELD_LIMIT && std::fabs(y) <= FIELD_LIMIT;
}

// A chord between two whole corners of the set.
void ChordDividers(const std::vector<const Seg *> &segs, BestDivider *best) {
  std::vector<std::pair<int, int>> corners;
  for (const Seg *seg : segs)
    for (int end = 0; end < 2; end++) {
      const double x = end ? seg->end_x : seg->start_x;
      const double y = end ? seg->end_y : seg->start_y;
      if (!IsWholePoint(x, y)) continue;
      const std::pair<int, int> corner{static_cast<int>(x), static_cast<int>(y)};
      if (std::find(corners.begin(), corners.end(), corner) == corners.end()) corners.push_back(corner);
    }
  for (size_t i = 0; i < corners.size(); i++)
    for (size_t j = i + 1; j < corners.size(); j++) {
      int dx = corners[j].first - corners[i].first;
      int dy = corners[j].second - corners[i].second;
      const int divisor = std::gcd(dx, dy);
      dx /= divisor;
      dy /= divisor;
      best->Try({corners[i].first, corners[i].second, dx, dy});
    }
}

// A whole direction close to (x, y), reduced.
bool WholeDirection(double x, double y, int *dx, int *dy) {
  const double largest = std::max(std::fabs(x), std::fabs(y));
  if (!(largest > 0)) return false;
  const int64_t wx = std::llround(x / largest * 1024);
  const int64_t wy = std::llround(y / largest * 1024);
  const int64_t divisor = std::gcd(wx, wy);
  if (divisor == 0) return false;
  *dx = static_cast<int>(wx / divisor);
  *dy = static_cast<int>(wy / divisor);
  return true;
}

// Where segs of two sectors meet at a whole corner, a line from the corner
// between them parts them: the set is convex, so everything lies in the
// angle the two segs make there, and the line halves that angle.
void CornerDividers(const Seg *one, const Seg *other, BestDivider *best) {
  for (int one_end = 0; one_end < 2; one_end++)
    for (int other_end = 0; other_end < 2; other_end++) {
      const double cx = one_end ? one->end_x : one->start_x;
      const double cy = one_end ? one->end_y : one->start_y;
      if (cx != (other_end ? other->end_x : other->start_x) || cy != (other_end ? other->end_y : other->start_y))
        continue;
      if (!IsWholePoint(cx, cy)) continue;
      // Unit vectors from the corner along each seg.
      const double ux = (one_end ? one->start_x : one->end_x) - cx;
      const double uy = (one_end ? one->start_y : one->end_y) - cy;
      const double vx = (other_end ? other->start_x : other->end_x) - cx;
      const double vy = (other_end ? other->start_y : other->end_y) - cy;
      // Square roots, never hypot: IEEE rounds them the same everywhere.
      const double u = std::sqrt(ux * ux + uy * uy), v = std::sqrt(vx * vx + vy * vy);
      double wx = ux / u + vx / v, wy = uy / u + vy / v;
      if (std::sqrt(wx * wx + wy * wy) < 1e-6) {
        // A straight angle: the segs run on one line; part them across it.
        wx = -uy;
        wy = ux;
      }
      int dx, dy;
      if (!WholeDirection(wx, wy, &dx, &dy)) continue;
      best->Try({static_cast<int>(cx), static_cast<int>(cy), dx, dy});
    }
}

void CornerDividers(const std::vector<const Seg *> &segs, BestDivider *best) {
  for (size_t i = 0; i < segs.size(); i++) {
    if (!segs[i]->linedef) continue;
    for (size_t j = i + 1; j < segs.size(); j++)
      if (segs[j]->linedef && segs[j]->sector != segs[i]->sector) CornerDividers(segs[i], segs[j], best);
  }
}

// A line of one sector on both sides, in a set that faces another sector
// too: a line standing inside a sector it does not belong to (or the
// self-referencing sector trick). Its sector should reach no further than
// the line itself.
bool IsStray(const Seg *seg) {
  const Linedef *line = seg->linedef;
  return line && line->right_side && line->left_side && line->right_side->sector == line->left_side->sector;
}

// Cuts a stray seg off in a narrow box: first across its line at either
// end, where the set runs on past it, then along it.
bool CarveAround(const Seg *seg, const std::vector<const Seg *> &segs, const SectorWeights &weights,
                 SectorDivider *divider) {
  WholeLine line;
  if (!WholeLineOf(seg, &line)) return false;
  for (int end = 0; end < 2; end++) {
    const double x = end ? seg->end_x : seg->start_x;
    const double y = end ? seg->end_y : seg->start_y;
    if (!IsWholePoint(x, y)) continue;
    const SectorDivider across{static_cast<int>(x), static_cast<int>(y), static_cast<int>(-line.q),
                               static_cast<int>(line.p)};
    if (Judge(across, segs, weights).divides) {
      *divider = across;
      return true;
    }
  }
  return ParallelDivider(seg, segs, divider) && Judge(*divider, segs, weights).divides;
}

}  // namespace

bool FacesSeveralSectors(const std::vector<const Seg *> &segs) {
  const Sector *first = nullptr;
  bool seen = false;
  for (const Seg *seg : segs) {
    if (!seg->linedef) continue;
    if (!seen) {
      first = seg->sector;
      seen = true;
    } else if (seg->sector != first) {
      return true;
    }
  }
  return false;
}

bool FindSectorDivider(const std::vector<const Seg *> &segs, SectorDivider *divider) {
  // Sets this big are not strips beside a stray line: leave them be rather
  // than try every pair of their corners.
  if (segs.size() > MAX_SEGS) return false;
  const SectorWeights weights = WeighSectors(segs);
  for (const Seg *seg : segs)
    if (IsStray(seg) && CarveAround(seg, segs, weights, divider)) return true;
  BestDivider best{segs, weights, {}, {}};
  for (const Seg *seg : segs) {
    SectorDivider parallel;
    if (seg->linedef && ParallelDivider(seg, segs, &parallel)) best.Try(parallel);
  }
  ChordDividers(segs, &best);
  CornerDividers(segs, &best);
  if (!best.judgement.divides) return false;
  *divider = best.divider;
  return true;
}
