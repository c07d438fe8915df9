// Scoring a node ahead of its turn (PartitionSearch::AheadJob): readying
// the job, its scan on another thread, and the choice in the node's turn.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "bsp/partition_search.h"
#include "bsp/seg_blocks.h"

namespace {

// What the scan ahead leaves in a candidate's tallies when it did not
// score it to the end: a candidate on a line scored before it in the node
// (it costs exactly as much), or one given up at a limit, kept as
// -1 - limit. Costs scored to the end are never negative.
constexpr int64_t AHEAD_SKIPPED = std::numeric_limits<int64_t>::min();

bool GivenUp(const SegTally &t) { return t.cost < 0 && t.cost != AHEAD_SKIPPED; }
int64_t LimitReached(const SegTally &t) { return -1 - t.cost; }

}  // namespace

bool PartitionSearch::ReadyAhead(const SegBlock *top, const Inherited &inherited, int64_t margin,
                                 AheadJob *job) {
  if (inherited.set != 0) return false;
  TallySet *set = store_.Open();
  job->set = set->id;
  job->factor = factor_;
  job->margin = margin;
  job->chosen = -1;
  job->segs.clear();
  job->segs.reserve(static_cast<size_t>(SegCount(top)));
  ListInOrder(top, nullptr, set, &job->segs);
  // The lines are taken here, from the segs, which only this thread may
  // read while the tree goes on being built.
  job->lines.clear();
  job->same_lines.clear();
  job->candidates.clear();
  for (size_t i = 0; i < order_.size(); i++) {
    if (slots_[i] == NOT_A_CANDIDATE) continue;
    Seg *seg = order_[i];
    CandidateTally &c = store_.Entry(slots_[i]);
    c.TakeLine(seg);
    job->lines.push_back(&c);
    job->same_lines.push_back(seg->dividing ? seg->dividing->same_line : -1);
    job->candidates.push_back(seg);
  }
  return true;
}

// The search in turn of ChooseFresh over the job's copy, giving candidates
// up a margin later.
bool PartitionSearch::ChooseAhead(AheadJob *job, Progress &progress) {
  SegScan scan;
  scan.Lay(std::move(job->segs));
  int lines = 0;
  for (int line : job->same_lines) lines = std::max(lines, line + 1);
  std::vector<char> scored(static_cast<size_t>(lines), 0);
  int64_t best_cost = NO_COST_YET;
  for (size_t k = 0; k < job->lines.size(); k++) {
    if ((k & 255) == 0 && progress.Cancelled()) return false;
    CandidateTally &c = *job->lines[k];
    const int line = job->same_lines[k];
    if (line >= 0) {
      if (scored[static_cast<size_t>(line)]) {
        c.tally.cost = AHEAD_SKIPPED;
        continue;
      }
      scored[static_cast<size_t>(line)] = 1;
    }
    const int64_t limit = std::min(best_cost + job->margin, NO_COST_YET);
    SegTally t;
    if (!scan.Tally(c.Line(job->factor), limit, &t)) {
      c.tally.cost = -1 - limit;
      continue;
    }
    c.tally = t;
    const int64_t cost = FinalCost(t, c.slanted());
    if (cost >= 0 && cost < best_cost) {
      best_cost = cost;
      job->chosen = static_cast<int>(k);
    }
  }
  return true;
}

bool PartitionSearch::TakeAhead(const AheadJob *job, int set, SegBlock *top, int depth,
                                const Inherited &inherited, Seg **partition) {
  TallySet *members = store_.Find(set);
  if (!job || !members) {
    store_.Close(set);
    return false;
  }
  kept_set_ = 0;
  lopsided_above_ = inherited.lopsided;
  figures_.fresh_nodes++;
  const int step = ProgressStep(top, depth);
  figures_.ahead_nodes++;
  if (members->gone.empty())
    *partition = job->chosen >= 0 ? job->candidates[static_cast<size_t>(job->chosen)] : nullptr;
  else
    *partition = ChooseAfterChanges(top, members);
  store_.Close(set);
  if (step != NO_PROGRESS_STEP) progress_.LevelSteps(SegCount(top) / step);
  progress_.Tick();
  return true;
}

Seg *PartitionSearch::ChooseAfterChanges(SegBlock *top, TallySet *members) {
  figures_.ahead_changed_nodes++;
  // The candidates as they are now: members, and strangers (new pieces,
  // changed segs) scored exactly into the table.
  ListInOrder(top, members, members);
  GatherChanges(top, members);
  int real_changes = 0, mini_changes = 0;
  for (const SignedSeg &c : change_segs_) (c.seg.real ? real_changes : mini_changes)++;
  const int64_t balance_moves = 100 * int64_t{real_changes} + 50 * int64_t{mini_changes};

  const int count = static_cast<int>(order_.size());
  int best_at = -1;
  int64_t best_cost = NO_COST_YET;
  auto consider = [&](int i, int64_t cost) {
    if (cost >= 0 && (cost < best_cost || (cost == best_cost && i < best_at))) {
      best_cost = cost;
      best_at = i;
    }
  };
  // First every candidate whose cost is known exactly ...
  std::vector<std::pair<int, int64_t>> &bounded = bounded_;
  bounded.clear();
  for (int i = 0; i < count; i++) {
    const int slot = slots_[i];
    if (slot == NOT_A_CANDIDATE) continue;
    CandidateTally &c = store_.Entry(slot > 0 ? slot : -slot);
    if (slot < 0) {
      consider(i, FinalCost(c.tally, c.slanted()));
      continue;
    }
    if (c.tally.cost == AHEAD_SKIPPED) continue;
    if (GivenUp(c.tally)) {
      SegTally moved{};
      if (!change_segs_.empty() &&
          !SettledSide(c.dx, c.dy, c.cross, c.length, changes_.x1, changes_.y1, changes_.x2, changes_.y2))
        AddChangesOneByOne(c.Line(factor_), &moved);
      bounded.emplace_back(i, LimitReached(c.tally) + moved.cost - balance_moves);
      continue;
    }
    BringUpToDate(&c);
    consider(i, FinalCost(c.tally, c.slanted()));
  }
  // ... then those given up ahead whose bound does not clear the cheapest,
  // scored again.
  bool laid = false;
  for (const auto &[i, bound] : bounded) {
    if (bound > best_cost || (bound == best_cost && i > best_at)) continue;
    const CandidateTally &c = store_.Entry(slots_[i]);
    SegTally t{};
    if (BlocksHoldTheirSegs(top)) {
      TallyBlockTree(c.Line(factor_), top, &t);
    } else {
      if (!laid) scan_.Lay(top);
      laid = true;
      scan_.Tally(c.Line(factor_), NO_LIMIT, &t);
    }
    figures_.ahead_rescored++;
    consider(i, FinalCost(t, c.slanted()));
  }
  return best_at >= 0 ? order_[static_cast<size_t>(best_at)] : nullptr;
}

