#include "reject/sight_tracer.h"

#include <algorithm>
#include <cmath>

namespace {

int64_t Cross(int64_t ax, int64_t ay, int64_t bx, int64_t by) { return ax * by - ay * bx; }

// a1 / b1 against a2 / b2, both b > 0: negative, zero or positive.
int CompareRatio(__int128 a1, __int128 b1, __int128 a2, __int128 b2) {
  const __int128 left = a1 * b2, right = a2 * b1;
  return left < right ? -1 : left > right ? 1 : 0;
}

}  // namespace

SightTracer::SightTracer(const SightMap &map, SightTable &table)
    : map_(map), table_(table), line_marks_(map.lines.size(), 0) {}

// Takes a line near this trace's line; false when it is a wall that every
// line beside u and w crosses between them.
bool SightTracer::TakeLine(int index) {
  if (line_marks_[index] == trace_) return true;
  line_marks_[index] = trace_;
  near_.push_back(index);
  const SightLine &line = map_.lines[index];
  if (line.portal) return true;
  const SightPoint &a = map_.points[line.a], &b = map_.points[line.b];
  const int64_t sa = Cross(dx_, dy_, a.x - px_, a.y - py_), sb = Cross(dx_, dy_, b.x - px_, b.y - py_);
  if (sa == 0 || sb == 0 || (sa > 0) == (sb > 0)) return true;
  Fraction t{Cross(a.x - px_, a.y - py_, b.x - a.x, b.y - a.y), Cross(dx_, dy_, b.x - a.x, b.y - a.y)};
  if (t.d < 0) t.n = -t.n, t.d = -t.d;
  if (t.n > 0 && t.n < t.d) return false;
  if (t.n > t.d && (!has_after_ || CompareRatio(t.n, t.d, after_.n, after_.d) < 0)) {
    after_ = t;
    has_after_ = true;
  }
  if (t.n < 0 && (!has_before_ || CompareRatio(t.n, t.d, before_.n, before_.d) > 0)) {
    before_ = t;
    has_before_ = true;
  }
  return true;
}

// Takes every line in the cells around the line, from the last wall
// crossing before u to the first after w. Cells are visited at steps of one
// cell along the line, each with its eight neighbours, so no cell the line
// passes through is missed whatever the rounding of the steps; the walls
// themselves are then judged exactly.
bool SightTracer::Gather(int u, int w) {
  px_ = map_.points[u].x, py_ = map_.points[u].y;
  dx_ = map_.points[w].x - px_, dy_ = map_.points[w].y - py_;
  dd_ = dx_ * dx_ + dy_ * dy_;
  has_before_ = has_after_ = false;
  near_.clear();
  trace_++;
  const double cell = static_cast<double>(map_.cell);
  const double step = cell / std::sqrt(static_cast<double>(dd_));
  enum class Visit { Inside, Outside, Blocked };
  auto visit = [&](double t) {
    const double column = std::floor((static_cast<double>(px_) + t * static_cast<double>(dx_) -
                                      static_cast<double>(map_.grid_x)) / cell);
    const double row = std::floor((static_cast<double>(py_) + t * static_cast<double>(dy_) -
                                   static_cast<double>(map_.grid_y)) / cell);
    if (column < -2 || row < -2 || column > map_.columns + 1 || row > map_.rows + 1) return Visit::Outside;
    const int c = static_cast<int>(column), r = static_cast<int>(row);
    for (int rr = std::max(r - 1, 0); rr <= std::min(r + 1, map_.rows - 1); rr++)
      for (int cc = std::max(c - 1, 0); cc <= std::min(c + 1, map_.columns - 1); cc++)
        for (int index : map_.cells[static_cast<size_t>(rr) * map_.columns + cc])
          if (!TakeLine(index)) return Visit::Blocked;
    return Visit::Inside;
  };
  auto value = [](const Fraction &f) { return static_cast<double>(f.n) / static_cast<double>(f.d); };
  for (double t = 0;; t += step) {
    if (visit(std::min(t, 1.0)) == Visit::Blocked) return false;
    if (t >= 1) break;
  }
  for (double t = 1 + step;; t += step) {
    if (has_after_ && t - 2 * step > value(after_)) break;
    if (visit(t) != Visit::Inside) break;
  }
  for (double t = -step;; t -= step) {
    if (has_before_ && t + 2 * step < value(before_)) break;
    if (visit(t) != Visit::Inside) break;
  }
  return true;
}

void SightTracer::AddRay(int point, int64_t a, int64_t s, int line) {
  rays_.push_back({point, s > 0 ? 1 : -1, a, s > 0 ? s : -s, line});
}

// Sorts the taken lines into crossings away from linedef ends, rays leaving
// a linedef end on the line, and lines along the line.
void SightTracer::Classify() {
  online_.clear();
  crossings_.clear();
  rays_.clear();
  flats_.clear();
  auto side = [&](const SightPoint &p) { return Cross(dx_, dy_, p.x - px_, p.y - py_); };
  auto along = [&](const SightPoint &p) { return (p.x - px_) * dx_ + (p.y - py_) * dy_; };
  for (int index : near_) {
    const SightLine &line = map_.lines[index];
    const SightPoint &a = map_.points[line.a], &b = map_.points[line.b];
    if (side(a) == 0) online_.push_back(along(a));
    if (side(b) == 0) online_.push_back(along(b));
  }
  std::sort(online_.begin(), online_.end());
  online_.erase(std::unique(online_.begin(), online_.end()), online_.end());
  auto place = [&](int64_t m) {
    auto at = std::lower_bound(online_.begin(), online_.end(), m);
    return at != online_.end() && *at == m ? static_cast<int>(at - online_.begin()) : -1;
  };

  for (int index : near_) {
    const SightLine &line = map_.lines[index];
    const SightPoint &a = map_.points[line.a], &b = map_.points[line.b];
    const int64_t sa = side(a), sb = side(b);
    if (sa == 0 && sb == 0) {
      const int pa = place(along(a)), pb = place(along(b));
      flats_.push_back({std::min(pa, pb), std::max(pa, pb), index});
    } else if (sa == 0) {
      if (InRange(along(a), dd_)) AddRay(place(along(a)), along(b) - along(a), sb, index);
    } else if (sb == 0) {
      if (InRange(along(b), dd_)) AddRay(place(along(b)), along(a) - along(b), sa, index);
    } else if ((sa > 0) != (sb > 0)) {
      Fraction t{Cross(a.x - px_, a.y - py_, b.x - a.x, b.y - a.y), Cross(dx_, dy_, b.x - a.x, b.y - a.y)};
      if (t.d < 0) t.n = -t.n, t.d = -t.d;
      if (!InRange(t.n, t.d)) continue;
      // Through a linedef end on the line: two rays from that end.
      const __int128 scaled = t.n * dd_;
      const int point = scaled % t.d == 0 ? place(static_cast<int64_t>(scaled / t.d)) : -1;
      if (point >= 0) {
        AddRay(point, along(a) - online_[point], sa, index);
        AddRay(point, along(b) - online_[point], sb, index);
      } else {
        crossings_.push_back({t, 0, 0, index});
      }
    }
  }
}

// Whether n / d lies between the walls that end every stretch through u
// and w; what lies beyond them cannot change the stretch between.
bool SightTracer::InRange(__int128 n, __int128 d) const {
  if (has_before_ && CompareRatio(n, d, before_.n, before_.d) < 0) return false;
  if (has_after_ && CompareRatio(n, d, after_.n, after_.d) > 0) return false;
  return true;
}

void SightTracer::TraceThrough(int u, int w) {
  if (!Gather(u, w)) return;
  Classify();
  TracePattern(-1, 1);
  TracePattern(-1, -1);
  for (int gap = 0; gap + 1 < static_cast<int>(online_.size()); gap++) {
    if (!InRange(static_cast<__int128>(online_[gap]) + online_[gap + 1], 2 * static_cast<__int128>(dd_))) continue;
    TracePattern(gap, 1);
    TracePattern(gap, -1);
  }
}

// One line beside this trace's line: moved to one side (pivot −1), or
// turned about the middle of the gap after point `pivot`. sign +1: the
// points up to the pivot are left of the moved line.
void SightTracer::TracePattern(int pivot, int sign) {
  events_.assign(crossings_.begin(), crossings_.end());
  for (const Ray &ray : rays_) {
    const int point_side = (pivot < 0 || ray.point <= pivot) ? sign : -sign;
    if (ray.side != -point_side) continue;
    events_.push_back({{online_[ray.point], dd_}, ray.a, ray.b, ray.line});
  }
  if (pivot >= 0) {
    const Fraction middle{static_cast<__int128>(online_[pivot]) + online_[pivot + 1], 2 * static_cast<__int128>(dd_)};
    for (const Flat &flat : flats_)
      if (flat.first <= pivot && pivot < flat.last) events_.push_back({middle, 0, 0, flat.line});
  }
  // Equal events are taken together, so their order among themselves does
  // not matter.
  std::sort(events_.begin(), events_.end(), [](const Event &x, const Event &y) {
    const int by_place = CompareRatio(x.t.n, x.t.d, y.t.n, y.t.d);
    if (by_place != 0) return by_place < 0;
    return CompareRatio(x.a, x.b == 0 ? 1 : x.b, y.a, y.b == 0 ? 1 : y.b) < 0;
  });
  Sweep();
}

// Walks the crossings in order. Crossings at one place (linedefs crossing
// each other there, which only broken maps have) count for the stretches
// on both sides of a wall among them.
void SightTracer::Sweep() {
  stretch_.clear();
  Fraction start{};
  bool has_start = false;
  for (size_t i = 0; i < events_.size();) {
    size_t j = i;
    bool wall = false;
    group_.clear();
    while (j < events_.size() && CompareRatio(events_[j].t.n, events_[j].t.d, events_[i].t.n, events_[i].t.d) == 0 &&
           CompareRatio(events_[j].a, events_[j].b == 0 ? 1 : events_[j].b, events_[i].a,
                        events_[i].b == 0 ? 1 : events_[i].b) == 0) {
      const SightLine &line = map_.lines[events_[j].line];
      if (line.portal) {
        group_.push_back(line.front);
        group_.push_back(line.back);
      } else {
        wall = true;
      }
      j++;
    }
    stretch_.insert(stretch_.end(), group_.begin(), group_.end());
    if (wall) {
      MarkStretch(has_start ? &start : nullptr, &events_[i].t);
      // Stretches after a wall past w never reach back to u.
      if (events_[i].t.n >= events_[i].t.d) return;
      stretch_ = group_;
      start = events_[i].t;
      has_start = true;
    }
    i = j;
  }
  MarkStretch(has_start ? &start : nullptr, nullptr);
}

// Marks the stretch's sectors when it reaches from u (t = 0) to w (t = 1).
void SightTracer::MarkStretch(const Fraction *start, const Fraction *end) {
  if (start && start->n > 0) return;
  if (end && end->n < end->d) return;
  std::sort(stretch_.begin(), stretch_.end());
  stretch_.erase(std::unique(stretch_.begin(), stretch_.end()), stretch_.end());
  for (size_t i = 0; i < stretch_.size(); i++)
    for (size_t j = i + 1; j < stretch_.size(); j++) table_.MarkVisible(stretch_[i], stretch_[j]);
}
