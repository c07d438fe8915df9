#include "reject/sight_fan.h"

#include <algorithm>

namespace {

// The same direction or its opposite, in the upper half: y > 0, or along +x.
void Upper(int64_t &x, int64_t &y) {
  if (y < 0 || (y == 0 && x < 0)) x = -x, y = -y;
}

}  // namespace

bool HalfTurnBefore(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
  Upper(ax, ay);
  Upper(bx, by);
  return ax * by - ay * bx > 0;
}

SightFan::SightFan(int sectors, const SightTable &table)
    : table_(table),
      holding_(static_cast<size_t>(sectors), 0),
      place_(static_cast<size_t>(sectors), -1),
      in_focus_(static_cast<size_t>(sectors), 0) {}

void SightFan::Start(const SightSearch &search, const std::vector<int> &focus) {
  for (int sector : active_) holding_[sector] = 0, place_[sector] = -1;
  for (int sector : focus_) in_focus_[sector] = 0;
  active_.clear();
  focus_ = focus;
  for (int sector : focus_) in_focus_[sector] = 1;
  unseen_ = 0;
  starts_.clear();
  ends_.clear();
  for (int sector : search.Reached())
    for (const SightArc &arc : search.ArcsOf(sector)) {
      if (arc.full) {
        Enter(sector);
        continue;
      }
      int64_t rx = arc.rx, ry = arc.ry, lx = arc.lx, ly = arc.ly;
      Upper(rx, ry);
      Upper(lx, ly);
      // Under half a turn from r to l: over a half turn it runs from r to l,
      // or from r past the end of the half turn and on from its start to l.
      if (rx * ly - ry * lx < 0) Enter(sector);
      starts_.push_back({rx, ry, sector});
      ends_.push_back({lx, ly, sector});
    }
  auto before = [](const End &a, const End &b) {
    const int64_t cross = a.x * b.y - a.y * b.x;
    return cross != 0 ? cross > 0 : a.sector < b.sector;
  };
  std::sort(starts_.begin(), starts_.end(), before);
  std::sort(ends_.begin(), ends_.end(), before);
  next_start_ = next_end_ = 0;
}

bool SightFan::AllSeen(int64_t dx, int64_t dy) {
  Upper(dx, dy);
  // Arcs are closed: those starting at d hold it, those ending at d too.
  for (; next_start_ < starts_.size(); next_start_++) {
    const End &e = starts_[next_start_];
    if (e.x * dy - e.y * dx < 0) break;
    Enter(e.sector);
  }
  for (; next_end_ < ends_.size(); next_end_++) {
    const End &e = ends_[next_end_];
    if (e.x * dy - e.y * dx <= 0) break;
    Leave(e.sector);
  }
  return unseen_ == 0;
}

void SightFan::Recount() {
  unseen_ = 0;
  for (size_t i = 0; i < active_.size(); i++)
    for (size_t j = i + 1; j < active_.size(); j++)
      if (focus_.empty() || in_focus_[active_[i]] || in_focus_[active_[j]])
        unseen_ += !table_.Visible(active_[i], active_[j]);
}

// The pairs of `sector` with the active sectors that count: all of them,
// or with a focus, those with a sector in focus (once each).
int64_t SightFan::UnseenWith(int sector) const {
  int64_t unseen = 0;
  if (focus_.empty() || in_focus_[sector]) {
    for (int other : active_) unseen += other != sector && !table_.Visible(sector, other);
  } else {
    for (int other : focus_) unseen += holding_[other] > 0 && !table_.Visible(sector, other);
  }
  return unseen;
}

void SightFan::Enter(int sector) {
  if (holding_[sector]++ > 0) return;
  unseen_ += UnseenWith(sector);
  place_[sector] = static_cast<int>(active_.size());
  active_.push_back(sector);
}

void SightFan::Leave(int sector) {
  if (--holding_[sector] > 0) return;
  const int at = place_[sector];
  active_[static_cast<size_t>(at)] = active_.back();
  place_[active_[static_cast<size_t>(at)]] = at;
  active_.pop_back();
  place_[sector] = -1;
  unseen_ -= UnseenWith(sector);
}
