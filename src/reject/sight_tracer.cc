#include "reject/sight_tracer.h"

#include <algorithm>
#include <cmath>

namespace {

int64_t Cross(int64_t ax, int64_t ay, int64_t bx, int64_t by) { return ax * by - ay * bx; }

// How far the line's ends in a column, worked out in doubles, may be from
// the true ones: coordinates under 2^21 leave errors below 10^-8 units.
constexpr double kRowMargin = 0.5;

// a1 / b1 against a2 / b2, both b > 0: negative, zero or positive.
int CompareRatio(__int128 a1, __int128 b1, __int128 a2, __int128 b2) {
  const __int128 left = a1 * b2, right = a2 * b1;
  return left < right ? -1 : left > right ? 1 : 0;
}

}  // namespace

SightTracer::SightTracer(const SightMap &map, SightTable &table)
    : map_(map), table_(table), line_marks_(map.lines.size(), 0), sector_marks_(static_cast<size_t>(map.sector_count), 0) {}

void SightTracer::NoteSector(int sector) {
  if (sector_marks_[sector] == trace_) return;
  sector_marks_[sector] = trace_;
  for (int other : noted_)
    if (!table_.Visible(sector, other)) {
      maybe_new_ = true;
      return;
    }
  noted_.push_back(sector);
}

// The portals met within the walls: once two of their sectors do not see
// each other yet, the trace has to be sorted and checked in full. Where a
// portal meets the line is compared in doubles: each place is a quotient
// of two whole numbers under 2^53, rounded once, and rounding keeps order,
// so a portal within the walls is never left out (one just beyond them may
// be kept, which only costs the full check).
void SightTracer::NoteMet() {
  const double low = has_before_ ? static_cast<double>(before_.n) / static_cast<double>(before_.d) : 0;
  const double high = has_after_ ? static_cast<double>(after_.n) / static_cast<double>(after_.d) : 0;
  // Where the portal meets the line, as t; a portal along the line meets it
  // everywhere between its ends and always counts.
  auto within = [&](const SightCellLine &portal) {
    const int64_t ex = portal.bx - portal.ax, ey = portal.by - portal.ay;
    const int64_t across = Cross(dx_, dy_, ex, ey);
    if (across == 0) return true;
    const double t = static_cast<double>(Cross(portal.ax - px_, portal.ay - py_, ex, ey)) / static_cast<double>(across);
    return !((has_before_ && t < low) || (has_after_ && t > high));
  };
  for (const SightCellLine *portal : met_) {
    const SightLine &line = map_.lines[portal->line];
    // Sectors noted already need no place.
    if (sector_marks_[line.front] == trace_ && sector_marks_[line.back] == trace_) continue;
    if (!within(*portal)) continue;
    NoteSector(line.front);
    if (maybe_new_) return;
    NoteSector(line.back);
    if (maybe_new_) return;
  }
}

// Takes a line that meets this trace's line, its ends on the sides sa and
// sb; false when it is a wall that every line beside u and w crosses
// between them.
bool SightTracer::TakeLine(const SightCellLine &taken, int64_t sa, int64_t sb) {
  const SightPoint a{taken.ax, taken.ay}, b{taken.bx, taken.by};
  const int index = taken.line;
  if (line_marks_[index] == trace_) return true;
  line_marks_[index] = trace_;
  near_.push_back(index);
  const SightLine &line = map_.lines[index];
  if (line.portal) {
    met_.push_back(&taken);
    return true;
  }
  if (sa == 0 || sb == 0) return true;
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

// Takes every line in the cells the line passes through, from the last
// wall crossing before u to the first after w. The walk goes column by
// column along the line's longer axis (a row being a column with the axes
// swapped); within a column it takes the rows between the line's ends
// there, widened by a margin above the rounding of those ends, so it never
// loses a cell that the line touches. Lines in the cells that do not touch
// the line, or touch it beyond the walls, change nothing: the walls and
// crossings are judged exactly, and only within the walls.
bool SightTracer::Gather(int u, int w) {
  px_ = map_.points[u].x, py_ = map_.points[u].y;
  dx_ = map_.points[w].x - px_, dy_ = map_.points[w].y - py_;
  dd_ = dx_ * dx_ + dy_ * dy_;
  has_before_ = has_after_ = false;
  near_.clear();
  noted_.clear();
  met_.clear();
  maybe_new_ = false;
  trace_++;
  const bool along_x = (dx_ < 0 ? -dx_ : dx_) >= (dy_ < 0 ? -dy_ : dy_);
  // Major axis a, minor axis b.
  const int64_t pa = along_x ? px_ - map_.grid_x : py_ - map_.grid_y;
  const int64_t pb = along_x ? py_ - map_.grid_y : px_ - map_.grid_x;
  const int64_t da = along_x ? dx_ : dy_, db = along_x ? dy_ : dx_;
  const int columns = along_x ? map_.columns : map_.rows, rows = along_x ? map_.rows : map_.columns;
  const int64_t cell = map_.cell;
  auto column_of = [&](int64_t a) { return static_cast<int>(a >= 0 ? a / cell : -((-a + cell - 1) / cell)); };
  const int first = column_of(pa), last = column_of(pa + da), step = da > 0 ? 1 : -1;
  // The line's t where it meets major coordinate a.
  auto t_at = [&](int64_t a) { return static_cast<double>(a - pa) / static_cast<double>(da); };
  const double column_t = static_cast<double>(cell) / static_cast<double>(da < 0 ? -da : da);
  auto value = [](const Fraction &f) { return static_cast<double>(f.n) / static_cast<double>(f.d); };
  // The minor coordinate gained per unit of the major one; cells are a power
  // of two wide, so multiplying by per_cell divides exactly.
  const double slope = static_cast<double>(db) / static_cast<double>(da);
  const double per_cell = 1.0 / static_cast<double>(cell);

  // Copies the taking of a line cannot change, kept in registers.
  const int64_t px = px_, py = py_, dx = dx_, dy = dy_;
  const int *cell_start = map_.cell_start.data();
  const SightCellLine *cell_lines = map_.cell_lines.data();
  const size_t stride = static_cast<size_t>(map_.columns);
  enum class Visit { Inside, Outside, Blocked };
  auto visit = [&](int c) {
    if (c < 0 || c >= columns) return Visit::Outside;
    const double b1 = static_cast<double>(pb) + static_cast<double>(c * cell - pa) * slope;
    const double b2 = b1 + static_cast<double>(cell) * slope;
    const double low = std::floor((std::min(b1, b2) - kRowMargin) * per_cell);
    const double high = std::floor((std::max(b1, b2) + kRowMargin) * per_cell);
    if (high < 0 || low >= rows) return Visit::Inside;
    const int r1 = low < 0 ? 0 : static_cast<int>(low), r2 = high >= rows ? rows - 1 : static_cast<int>(high);
    for (int r = r1; r <= r2; r++) {
      const size_t at = along_x ? static_cast<size_t>(r) * stride + c : static_cast<size_t>(c) * stride + r;
      const int k_end = cell_start[at + 1];
      for (int k = cell_start[at]; k < k_end; k++) {
        const SightCellLine &taken = cell_lines[k];
        const int64_t sa = Cross(dx, dy, taken.ax - px, taken.ay - py);
        const int64_t sb = Cross(dx, dy, taken.bx - px, taken.by - py);
        // A line with both ends on one side of the line meets none beside it.
        if (sa != 0 && sb != 0 && (sa > 0) == (sb > 0)) continue;
        if (!TakeLine(taken, sa, sb)) return Visit::Blocked;
      }
    }
    return Visit::Inside;
  };
  for (int c = first;; c += step) {
    if (visit(c) == Visit::Blocked) return false;
    if (c == last) break;
  }
  for (int c = last + step;; c += step) {
    const double near_t = std::min(t_at(c * cell), t_at((c + 1) * cell));
    if (has_after_ && near_t > value(after_) + column_t) break;
    if (visit(c) != Visit::Inside) break;
  }
  for (int c = first - step;; c -= step) {
    const double near_t = std::max(t_at(c * cell), t_at((c + 1) * cell));
    if (has_before_ && near_t < value(before_) - column_t) break;
    if (visit(c) != Visit::Inside) break;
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

// Whether every pair of sectors of the portals within reach already sees
// each other: then no line beside this one can add a pair.
bool SightTracer::NothingNew() {
  stretch_.clear();
  auto add = [&](int index) {
    const SightLine &line = map_.lines[index];
    if (line.portal) stretch_.push_back(line.front), stretch_.push_back(line.back);
  };
  for (const Event &crossing : crossings_) add(crossing.line);
  for (const Ray &ray : rays_) add(ray.line);
  for (const Flat &flat : flats_) add(flat.line);
  std::sort(stretch_.begin(), stretch_.end());
  stretch_.erase(std::unique(stretch_.begin(), stretch_.end()), stretch_.end());
  for (size_t i = 0; i < stretch_.size(); i++)
    for (size_t j = i + 1; j < stretch_.size(); j++)
      if (!table_.Visible(stretch_[i], stretch_[j])) return false;
  return true;
}

bool SightTracer::TraceThrough(int u, int w) {
  marked_any_ = false;
  Trace(u, w);
  return marked_any_;
}

void SightTracer::Trace(int u, int w) {
  if (!Gather(u, w)) return;
  NoteMet();
  if (!maybe_new_) return;
  Classify();
  if (NothingNew()) return;
  marked_new_ = false;
  TracePattern(-1, 1);
  TracePattern(-1, -1);
  for (int gap = 0; gap + 1 < static_cast<int>(online_.size()); gap++) {
    if (!InRange(static_cast<__int128>(online_[gap]) + online_[gap + 1], 2 * static_cast<__int128>(dd_))) continue;
    // Once the marks so far leave every pair within reach seen, the lines
    // beside that are left can add nothing.
    if (marked_new_) {
      marked_new_ = false;
      if (NothingNew()) return;
    }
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
  Sweep();
}

// An event's place along the line: where (t), then around a point the
// order of the crossing (a / b).
int SightTracer::CompareEvents(const Event &x, const Event &y) {
  const int by_place = CompareRatio(x.t.n, x.t.d, y.t.n, y.t.d);
  if (by_place != 0) return by_place;
  return CompareRatio(x.a, x.b == 0 ? 1 : x.b, y.a, y.b == 0 ? 1 : y.b);
}

// Marks the one stretch between walls that can reach from u (t = 0) to w
// (t = 1): from the last wall at or before u to the first at or after w,
// none between. Events at one place (linedefs crossing each other there,
// which only broken maps have, or lines leaving a point in one order)
// count for the stretches on both sides of a wall among them, so the
// portals taken are those from the first wall's place to the last's, both
// included. No sort is needed: two passes over the events find the walls
// and then the portals between.
void SightTracer::Sweep() {
  const Event *start = nullptr, *end = nullptr;
  for (const Event &event : events_) {
    if (map_.lines[event.line].portal) continue;
    if (event.t.n <= 0) {
      if (!start || CompareEvents(event, *start) > 0) start = &event;
    } else if (event.t.n >= event.t.d) {
      if (!end || CompareEvents(event, *end) < 0) end = &event;
    } else {
      return;  // a wall between u and w
    }
  }
  stretch_.clear();
  for (const Event &event : events_) {
    const SightLine &line = map_.lines[event.line];
    if (!line.portal) continue;
    if (start && CompareEvents(event, *start) < 0) continue;
    if (end && CompareEvents(event, *end) > 0) continue;
    stretch_.push_back(line.front);
    stretch_.push_back(line.back);
  }
  MarkStretch();
}

// Marks every pair of the stretch's sectors.
void SightTracer::MarkStretch() {
  std::sort(stretch_.begin(), stretch_.end());
  stretch_.erase(std::unique(stretch_.begin(), stretch_.end()), stretch_.end());
  for (size_t i = 0; i < stretch_.size(); i++)
    for (size_t j = i + 1; j < stretch_.size(); j++)
      if (!table_.Visible(stretch_[i], stretch_[j])) {
        table_.MarkVisible(stretch_[i], stretch_[j]);
        marked_new_ = marked_any_ = true;
      }
}
