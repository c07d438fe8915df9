#include "reject/sight_flow.h"

SightPortalRows::SightPortalRows(const SightReach &reach, int sectors)
    : words_((static_cast<size_t>(sectors) + 63) / 64),
      rows_(static_cast<size_t>(reach.DirectedCount()) * words_, 0),
      finished_(static_cast<size_t>(reach.DirectedCount())) {}

uint64_t SightPortalRows::Bytes(const SightMap &map) {
  uint64_t portals = 0;
  for (const SightLine &line : map.lines) portals += line.portal ? 1 : 0;
  return 2 * portals * ((static_cast<uint64_t>(map.sector_count) + 63) / 64) * 8;
}

const uint64_t *SightPortalRows::Finished(int directed) const {
  if (!finished_[static_cast<size_t>(directed)].load(std::memory_order_acquire)) return nullptr;
  return rows_.data() + static_cast<size_t>(directed) * words_;
}

void SightPortalRows::Finish(int directed) {
  finished_[static_cast<size_t>(directed)].store(1, std::memory_order_release);
}

SightFlow::SightFlow(const SightMap &map, const SightReach &reach, SightPortalRows &rows)
    : map_(map), reach_(reach), rows_(rows) {}

void SightFlow::MarkPortal(int line) {
  const SightLine &portal = map_.lines[line];
  found_[portal.front / 64] |= uint64_t{1} << (portal.front % 64);
  found_[portal.back / 64] |= uint64_t{1} << (portal.back % 64);
}

SightFlow::Crossing SightFlow::Across(int directed) const {
  const int line = reach_.Line(directed);
  const SightLine &p = map_.lines[line];
  return directed % 2 == 0 ? Crossing{directed, line, p.a, p.b} : Crossing{directed, line, p.b, p.a};
}

bool SightFlow::From(int directed, uint64_t budget) {
  found_ = rows_.Row(directed);
  limited_ = budget > 0;
  steps_left_ = budget;
  over_ = false;
  const Crossing x = Across(directed);
  // Some line in general position crosses any portal.
  MarkPortal(x.line);
  SightCone cone;
  cone.Across(map_.points[x.left], map_.points[x.right]);
  Follow(0, cone, x, nullptr);
  if (over_) return false;
  rows_.Finish(directed);
  return true;
}

// Whether every sector the chain may still reach is found already.
bool SightFlow::NothingNew(const uint64_t *might) const {
  if (!might) return false;
  for (size_t i = 0; i < rows_.Words(); i++)
    if (might[i] & ~found_[i]) return false;
  return true;
}

// What a chain may reach past the portal crossed as q: what it might
// before, and what the search from q found, once finished.
const uint64_t *SightFlow::Narrow(Frame &frame, const uint64_t *might, const Crossing &q) {
  const uint64_t *from_q = rows_.Finished(q.directed);
  if (!from_q) return might;
  const size_t words = rows_.Words();
  frame.might.resize(words);
  for (size_t i = 0; i < words; i++) frame.might[i] = (might ? might[i] : ~uint64_t{0}) & from_q[i];
  return frame.might.data();
}

// Cuts out of each piece the lines that cross `line` between x and q.
void SightFlow::CutOut(std::vector<SightCone> &pieces, std::vector<SightCone> &out, const Crossing &q, const SightNext &next) {
  const SightLine &w = map_.lines[next.line];
  const bool ab = next.ab && CrossedAfter(map_, w.a, w.b, q.left, q.right);
  const bool ba = next.ba && CrossedAfter(map_, w.b, w.a, q.left, q.right);
  if (!ab && !ba) return;
  const SightPoint &a = map_.points[w.a], &b = map_.points[w.b];
  out.clear();
  for (SightCone &piece : pieces) {
    const int sa = piece.SideOf(a), sb = piece.SideOf(b);
    // The lines crossing with a left and b right, and the other way.
    const bool meets_ab = ab && sa >= 0 && sb <= 0, meets_ba = ba && sa <= 0 && sb >= 0;
    if (!meets_ab && !meets_ba) {
      out.push_back(std::move(piece));
      continue;
    }
    // What is left: both ends on one side, or, where one way of crossing is
    // allowed, that way.
    const SightNormal a_left = LeftOf(a), a_right = RightOf(a), b_left = LeftOf(b), b_right = RightOf(b);
    SightCone second = piece;
    if (ab && ba) {
      if (piece.Clip(a_left) && piece.Clip(b_left)) out.push_back(std::move(piece));
      if (second.Clip(a_right) && second.Clip(b_right)) out.push_back(std::move(second));
    } else if (ab) {
      if (piece.Clip(a_right)) out.push_back(std::move(piece));
      if (second.Clip(a_left) && second.Clip(b_left)) out.push_back(std::move(second));
    } else {
      if (piece.Clip(a_left)) out.push_back(std::move(piece));
      if (second.Clip(a_right) && second.Clip(b_right)) out.push_back(std::move(second));
    }
  }
  pieces.swap(out);
}

// The chain has just crossed x with the lines of `cone`; follows every next
// portal.
void SightFlow::Follow(size_t depth, const SightCone &cone, const Crossing &x, const uint64_t *might) {
  if (limited_ && (over_ || steps_left_-- == 0)) {
    over_ = true;
    return;
  }
  if (frames_.size() <= depth) frames_.emplace_back();
  Frame &frame = frames_[depth];

  // The neighbours that some line of the cone crosses after x.
  frame.near.clear();
  for (const SightNext *next = reach_.NextBegin(x.directed); next != reach_.NextEnd(x.directed); next++) {
    const SightLine &w = map_.lines[next->line];
    if (cone.Splits(map_.points[w.a], map_.points[w.b])) frame.near.push_back(*next);
  }

  for (const SightNext &candidate : frame.near) {
    const SightLine &portal = map_.lines[candidate.line];
    if (!portal.portal) continue;
    for (int way = 0; way < 2; way++) {
      if (!(way == 0 ? candidate.ab : candidate.ba)) continue;
      const Crossing q = Across(reach_.Directed(candidate.line, way));
      frame.pieces.resize(1);
      frame.pieces[0] = cone;
      if (!frame.pieces[0].Clip(LeftOf(map_.points[q.left])) || !frame.pieces[0].Clip(RightOf(map_.points[q.right])))
        continue;
      for (const SightNext &other : frame.near) {
        if (other.line == q.line) continue;
        CutOut(frame.pieces, frame.split, q, other);
        if (frame.pieces.empty()) break;
      }
      if (frame.pieces.empty()) continue;
      MarkPortal(q.line);
      const uint64_t *narrower = Narrow(frame, might, q);
      if (NothingNew(narrower)) continue;
      for (const SightCone &piece : frame.pieces) Follow(depth + 1, piece, q, narrower);
      if (over_) return;
    }
  }
}
