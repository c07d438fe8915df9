#include "reject/sight_flow.h"

SightFlow::SightFlow(const SightMap &map, const SightReach &reach, SightTable &table)
    : map_(map), reach_(reach), table_(table), finished_(static_cast<size_t>(map.sector_count), 0) {}

void SightFlow::MarkPortal(int line) {
  table_.MarkVisible(source_, map_.lines[line].front);
  table_.MarkVisible(source_, map_.lines[line].back);
}

void SightFlow::From(int sector) {
  source_ = sector;
  SightCone cone;
  for (int line : map_.sector_lines[sector]) {
    const SightLine &p = map_.lines[line];
    if (!p.portal) continue;
    // Some line in general position crosses any portal.
    MarkPortal(line);
    for (const Crossing &x : {Crossing{line, p.a, p.b}, Crossing{line, p.b, p.a}}) {
      cone.Across(map_.points[x.left], map_.points[x.right]);
      Follow(0, cone, x, nullptr);
    }
  }
  finished_[static_cast<size_t>(sector)] = 1;
}

// Whether every sector the chain may still reach sees the source already.
bool SightFlow::NothingNew(const uint64_t *might) const {
  if (!might) return false;
  const uint64_t *row = table_.Row(source_);
  for (size_t i = 0; i < table_.RowWords(); i++)
    if (might[i] & ~row[i]) return false;
  return true;
}

// Cuts out of each piece the lines that cross `line` between x and q.
void SightFlow::CutOut(std::vector<SightCone> &pieces, std::vector<SightCone> &out, const Crossing &x,
                       const Crossing &q, int line) {
  const SightLine &w = map_.lines[line];
  auto between = [&](int l, int r) {
    return CrossedAfter(map_, x.left, x.right, l, r) && CrossedAfter(map_, l, r, q.left, q.right);
  };
  const bool ab = between(w.a, w.b), ba = between(w.b, w.a);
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
  if (frames_.size() <= depth) frames_.emplace_back();
  Frame &frame = frames_[depth];

  // The neighbours that some line of the cone crosses after x.
  frame.near.clear();
  for (int k = reach_.next_start[x.line]; k < reach_.next_start[x.line + 1]; k++) {
    const int line = reach_.next[static_cast<size_t>(k)];
    const SightLine &w = map_.lines[line];
    const int sa = cone.SideOf(map_.points[w.a]), sb = cone.SideOf(map_.points[w.b]);
    if (sa != 0 && sa == sb) continue;
    if (!CrossedAfter(map_, x.left, x.right, w.a, w.b) && !CrossedAfter(map_, x.left, x.right, w.b, w.a)) continue;
    frame.near.push_back(line);
  }

  for (size_t i = 0; i < frame.near.size(); i++) {
    const SightLine &portal = map_.lines[frame.near[i]];
    if (!portal.portal) continue;
    for (const Crossing &q : {Crossing{frame.near[i], portal.a, portal.b}, Crossing{frame.near[i], portal.b, portal.a}}) {
      if (!CrossedAfter(map_, x.left, x.right, q.left, q.right)) continue;
      frame.pieces.assign(1, cone);
      if (!frame.pieces[0].Clip(LeftOf(map_.points[q.left])) || !frame.pieces[0].Clip(RightOf(map_.points[q.right])))
        continue;
      for (int line : frame.near) {
        if (line == q.line) continue;
        CutOut(frame.pieces, frame.split, x, q, line);
        if (frame.pieces.empty()) break;
      }
      if (frame.pieces.empty()) continue;
      MarkPortal(q.line);
      if (NothingNew(might)) continue;
      for (const SightCone &piece : frame.pieces) Follow(depth + 1, piece, q, might);
    }
  }
}
