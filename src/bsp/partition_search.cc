#include "bsp/partition_search.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "bsp/seg_blocks.h"
#include "base/report.h"

namespace {

// Candidates a thread claims at a time when tallying a node in full: a few
// microseconds of work, a multiple of the 256 between looks for a cancel.
constexpr int TALLY_RUN = 512;
// Candidates a thread claims at a time when scoring a node that gives
// candidates up early: small enough that the threads finish together.
constexpr int FRESH_RUN = 256;

// A node hands its tallies on when the segs that change for its big child
// are at most this fraction of the child's segs...
constexpr int HAND_ON_RATIO = 8;
// ... and the child has at least this many segs: below that, scoring from
// scratch costs little anyway.
constexpr int HAND_ON_MIN_SEGS = 64;
// Scoring to the end costs more than giving up early, so a node scores in
// full, to start handing on, only below this many lopsided nodes in a row
// ... and only with at least this many segs, where a square cost hurts.
// Real maps (every level of the Freedoom WADs, a map tiled six times) meet
// both nowhere; on a degenerate one every node in turn scored early costs
// about as much as the one scored in full, so the chain starts at once.
constexpr int LOPSIDED_BEFORE_FULL = 1;
constexpr int FULL_MIN_SEGS = 512;

// Candidates with inherited tallies per thread of a node (see ChooseInFull).
constexpr int INHERITED_PER_THREAD = 16384;

// Up to this many candidates new to a node with inherited tallies are
// scored seg by seg; more pay for laying the segs out in groups.
constexpr int RESCORE_SEG_BY_SEG = 32;
// Up to this many changed segs are taken seg by seg; more are grouped.
constexpr size_t CHANGES_SEG_BY_SEG = 24;

}  // namespace

void PartitionSearch::ListInOrder(const SegBlock *top, const TallySet *from, TallySet *to,
                                  std::vector<ScanSeg> *gather) {
  order_.clear();
  if (to) {
    came_.clear();
    strangers_.clear();
    slots_.clear();
  }
  // Blocks waiting for their turn, the next one last; the block tree is
  // shallow (its boxes halve), so this stays small.
  std::vector<const SegBlock *> waiting{top};
  while (!waiting.empty()) {
    const SegBlock *block = waiting.back();
    waiting.pop_back();
    for (Seg *seg = block->seg_list; seg; seg = seg->next_seg) {
      if (to) JoinSet(seg, static_cast<int>(order_.size()), from, to);
      if (gather) gather->push_back(ScanOf(seg));
      order_.push_back(seg);
    }
    if (block == top) own_count_ = static_cast<int>(order_.size());
    for (int i = 1; i >= 0; i--)
      if (block->children[i]) waiting.push_back(block->children[i]);
  }
}

// Done while the seg is listed, so that its record is read once. Members
// of a set handed on stay members: only the segs that came in are written.
inline void PartitionSearch::JoinSet(Seg *seg, int i, const TallySet *from, TallySet *to) {
  if (from && seg->tally_set == from->id) {
    slots_.push_back(seg->linedef ? seg->tally_slot : NOT_A_CANDIDATE);
    return;
  }
  seg->tally_set = to->id;
  const int slot = seg->linedef ? store_.SlotOf(seg) : NOT_A_CANDIDATE;
  const bool stranger = from && seg->linedef;
  slots_.push_back(stranger ? -slot : slot);
  if (!from) return;
  came_.push_back(ScanOf(seg));
  if (stranger) strangers_.push_back(i);
}

int PartitionSearch::ProgressStep(const SegBlock *top, int depth) {
  if (depth < 0 || depth > 3) return NO_PROGRESS_STEP;
  int n = PROGRESS_TICKS[depth];
  int total = SegCount(top);
  int step = (total - 1) / n + 1;
  // A scan too short to make n steps gives the missing ones up front.
  if (total / step < n) progress_.LevelSteps(n - total / step);
  return step;
}

Seg *PartitionSearch::Choose(SegBlock *top, int depth, Inherited inherited) {
  kept_set_ = 0;
  lopsided_above_ = inherited.lopsided;
  const int step = ProgressStep(top, depth);
  TallySet *from = store_.Find(inherited.set);
  // Scored in full, the segs are kept in a set for the big child: the set
  // handed on, or a new one.
  TallySet *to = from ? from : inherited.score_full ? store_.Open() : nullptr;
  ListInOrder(top, from, to);
  if (blocks_hold_segs_ < 0) BlocksHoldTheirSegs(top);
  if (from) {
    figures_.inherited_nodes++;
    GatherChanges(top, from);
    return ChooseInFull(step, from, to);
  }
  scan_.Lay(top);
  if (to) {
    figures_.full_nodes++;
    return ChooseInFull(step, nullptr, to);
  }
  figures_.fresh_nodes++;
  return ChooseFresh(step);
}

// Candidates on one line (segs of one linedef side, of collinear linedefs
// whose deltas differ by a power of two, or the reverse of either) cost
// exactly the same: every term is worked out from the line's distances,
// which such lines give alike, and reversing the line only swaps the
// sides, which the cost treats alike.
// The first of them in the order wins among equals, so the others are
// never scored.
bool PartitionSearch::FirstOnItsLine(const Seg *candidate) {
  if (!candidate->dividing || candidate->dividing->same_line < 0) return true;
  const size_t line = static_cast<size_t>(candidate->dividing->same_line);
  if (line >= line_marks_.size()) line_marks_.resize(line + 1, 0);
  if (line_marks_[line] == node_mark_) return false;
  line_marks_[line] = node_mark_;
  return true;
}

Seg *PartitionSearch::ChooseFresh(int step) {
  const int factor = factor_;
  const int count = static_cast<int>(order_.size());
  node_mark_++;
  if (threads_ > 1 && count >= PARALLEL_MIN_CANDIDATES) {
    fresh_.clear();
    for (int i = 0; i < count; i++) {
      const Seg *candidate = order_[static_cast<size_t>(i)];
      if (candidate->linedef && FirstOnItsLine(candidate)) fresh_.push_back(i);
    }
    // Every run gives a candidate up once it costs more than the cheapest
    // any run has found so far, not only its own: a run late in the order
    // then gives up as early as the search in turn would. A candidate that
    // costs exactly as much is scored to the end, since it wins when it
    // comes first; so the choice is the same whatever the runs' timing.
    std::atomic<int64_t> cheapest{NO_COST_YET};
    int64_t best_cost = NO_COST_YET;
    Seg *best = BestOfRuns(static_cast<int>(fresh_.size()), threads_, FRESH_RUN,
                           [&](int first, int end, RunBest *run) {
      if (progress_.Cancelled()) return;
      for (int k = first; k < end; k++) {
        Seg *candidate = order_[static_cast<size_t>(fresh_[static_cast<size_t>(k)])];
        const int64_t must_beat =
            std::min(run->cost, cheapest.load(std::memory_order_relaxed) + 1);
        const int64_t cost = scan_.Score(candidate, must_beat, factor);
        if (cost >= 0 && cost < run->cost) {
          run->cost = cost;
          run->best = candidate;
          int64_t seen = cheapest.load(std::memory_order_relaxed);
          while (cost < seen &&
                 !cheapest.compare_exchange_weak(seen, cost, std::memory_order_relaxed)) {
          }
        }
      }
    }, &best_cost);
    if (step != NO_PROGRESS_STEP) progress_.LevelSteps(count / step);
    progress_.Tick();
    // After a cancel, the tree build stops at its next step.
    return progress_.Cancelled() ? nullptr : best;
  }

  Seg *best = nullptr;
  int64_t best_cost = NO_COST_YET;
  for (int i = 0; i < count; i++) {
    // A cancel in the top block's own list gives none; later, what was
    // found before it.
    if (progress_.Cancelled()) return i < own_count_ ? nullptr : best;
    if ((i + 1) % step == 0) progress_.LevelSteps(1);
    progress_.Tick();
    Seg *candidate = order_[i];
    if (!candidate->linedef) continue;  // minisegs are never partitions
    if (!FirstOnItsLine(candidate)) continue;
    int64_t cost = scan_.Score(candidate, best_cost, factor);
    if (cost >= 0 && cost < best_cost) {
      best_cost = cost;
      best = candidate;
    }
  }
  return best;
}

Seg *PartitionSearch::ChooseInFull(int step, TallySet *from, TallySet *to) {
  const int count = static_cast<int>(order_.size());

  int parts = threads_ > 1 && count >= PARALLEL_MIN_FULL_CANDIDATES ? threads_ : 1;
  // Bringing inherited tallies up to date costs a few nanoseconds a
  // candidate, less than moving the table's lines to another core and
  // back: such a node takes another thread only for every so many.
  if (from) parts = std::min(parts, 1 + count / INHERITED_PER_THREAD);
  int64_t best_cost = NO_COST_YET;
  Seg *best = BestOfRuns(count, parts, TALLY_RUN, [&](int first, int end, RunBest *run) {
    TallyRun(first, end, from, run);
  }, &best_cost);
  // The tallies are up to date: what changes from here on, the division's
  // splits and the small side, is what the big child will bring in.
  to->gone.clear();

  if (step != NO_PROGRESS_STEP) progress_.LevelSteps(count / step);
  progress_.Tick();
  // A run stops early on a cancel, so the tallies may be incomplete: they
  // are not kept, and the tree build stops at its next step.
  if (!best || progress_.Cancelled()) {
    store_.Close(to->id);
    return progress_.Cancelled() ? nullptr : best;
  }
  kept_set_ = to->id;
  return best;
}

void PartitionSearch::GatherChanges(const SegBlock *top, const TallySet *from) {
  figures_.inherited_candidates += top->real_count - static_cast<long>(strangers_.size());
  figures_.changed_segs += static_cast<long>(came_.size() + from->gone.size());

  // The changes, like any segs, are grouped so that a candidate settles
  // those well clear of its line from their counts.
  changes_grouped_ = came_.size() + from->gone.size() > CHANGES_SEG_BY_SEG;
  if (changes_grouped_) {
    came_scan_.Lay(came_);
    gone_scan_.Lay(from->gone);
  }
  SummariseChanges(from);

  if (!strangers_.empty()) ScoreStrangers(top);
}

void PartitionSearch::ScoreStrangers(const SegBlock *top) {
  const std::vector<int> &strangers = strangers_;
  figures_.rescored_candidates += static_cast<long>(strangers.size());
  if (static_cast<int>(strangers.size()) > RESCORE_SEG_BY_SEG) {
    scan_.Lay(top);
    for (int i : strangers) {
      CandidateTally &c = store_.Entry(-slots_[i]);
      c.TakeLine(order_[i]);
      scan_.Tally(c.Line(factor_), NO_LIMIT, &c.tally);
    }
    return;
  }
  // Few candidates: laying the segs out would cost more than it saves.
  if (BlocksHoldTheirSegs(top)) {
    for (int i : strangers) {
      CandidateTally &c = store_.Entry(-slots_[i]);
      c.TakeLine(order_[i]);
      c.tally = SegTally{};
      TallyBlockTree(c.Line(factor_), top, &c.tally);
    }
    return;
  }
  // Each run of the segs is measured against them all, and the runs'
  // tallies summed: they are integers, so the order of the sums does not
  // matter.
  const size_t count = strangers.size();
  std::vector<CandidateLine> &lines = stranger_lines_;
  lines.clear();
  for (int i : strangers) lines.emplace_back(order_[i], factor_);
  const int segs = static_cast<int>(order_.size());
  const BorrowedThreads extra(budget_, threads_ > 1 && segs >= PARALLEL_MIN_FULL_CANDIDATES ? threads_ - 1 : 0);
  const int parts = 1 + extra.count();
  stranger_tallies_.assign(count * static_cast<size_t>(parts), SegTally{});
  crew_.Run(parts, [&](int r) {
    SegTally *tallies = &stranger_tallies_[count * static_cast<size_t>(r)];
    const int first = static_cast<int>(int64_t{segs} * r / parts);
    const int end = static_cast<int>(int64_t{segs} * (r + 1) / parts);
    for (int si = first; si < end; si++) {
      const ScanSeg s = ScanOf(order_[si]);
      for (size_t k = 0; k < count; k++) AddSegTerms<+1>(lines[k], s, &tallies[k]);
    }
  });
  for (size_t k = 0; k < count; k++) {
    SegTally t{};
    for (int r = 0; r < parts; r++) AddTally(&t, stranger_tallies_[count * static_cast<size_t>(r) + k]);
    CandidateTally &c = store_.Entry(-slots_[strangers[k]]);
    c.TakeLine(order_[strangers[k]]);
    c.tally = t;
  }
}

bool PartitionSearch::BlocksHoldTheirSegs(const SegBlock *top) {
  if (blocks_hold_segs_ < 0) {
    blocks_hold_segs_ = 1;
    for (const Seg *seg : order_) {
      if (std::min(seg->start_x, seg->end_x) < top->x1 || std::max(seg->start_x, seg->end_x) > top->x2 ||
          std::min(seg->start_y, seg->end_y) < top->y1 || std::max(seg->start_y, seg->end_y) > top->y2)
        blocks_hold_segs_ = 0;
    }
  }
  return blocks_hold_segs_ == 1;
}

void PartitionSearch::ChangeBox::Take(const ScanSeg &s, int sign) {
  x1 = std::min({x1, s.start_x, s.end_x});
  y1 = std::min({y1, s.start_y, s.end_y});
  x2 = std::max({x2, s.start_x, s.end_x});
  y2 = std::max({y2, s.start_y, s.end_y});
  (s.real ? real : mini) += sign;
}

void PartitionSearch::SummariseChanges(const TallySet *from) {
  changes_ = ChangeBox{};
  change_segs_.clear();
  for (const ScanSeg &s : came_) change_segs_.push_back({s, +1});
  for (const ScanSeg &s : from->gone) change_segs_.push_back({s, -1});
  for (const SignedSeg &c : change_segs_) changes_.Take(c.seg, c.sign);
}

void PartitionSearch::AddChangesOneByOne(const CandidateLine &line, SegTally *t) const {
  if (changes_grouped_) {
    SegTally in, out;
    came_scan_.Tally(line, NO_LIMIT, &in);
    gone_scan_.Tally(line, NO_LIMIT, &out);
    AddTally(t, in);
    SubtractTally(t, out);
    return;
  }
  for (const SignedSeg &c : change_segs_) {
    if (c.sign > 0)
      AddSegTerms<+1>(line, c.seg, t);
    else
      AddSegTerms<-1>(line, c.seg, t);
  }
}

// Each run writes only the entries of its own positions. The candidates'
// tallies and lines are read from the table (a stranger's was written
// beforehand), not from their segs, which the division writes to on the
// calling thread; only a node scored in full from scratch reads its segs.
void PartitionSearch::TallyRun(int first, int end, const TallySet *from, RunBest *run) {
  for (int i = first; i < end; i++) {
    if ((i & 255) == 0 && progress_.Cancelled()) return;
    const int slot = slots_[i];
    if (slot == NOT_A_CANDIDATE) continue;
    CandidateTally &c = store_.Entry(slot > 0 ? slot : -slot);
    if (!from) {
      c.TakeLine(order_[i]);
      scan_.Tally(c.Line(factor_), NO_LIMIT, &c.tally);
    } else if (slot > 0) {
      BringUpToDate(&c);
    }
    const int64_t cost = FinalCost(c.tally, c.slanted());
    if (cost >= 0 && cost < run->cost) {
      run->cost = cost;
      run->best = order_[i];
    }
  }
}

// Each run of order_ finds its cheapest (the earliest among equals). A
// candidate that the search in turn would choose costs less than every
// candidate before it, so its run finds it (a run that gives candidates up
// gives up only those that cannot beat its best so far); the runs'
// winners, compared in order with a later one replacing an earlier only
// when strictly cheaper, give exactly the choice of the search in turn.
// Runs read the laid-out segs and tallies only and write their own part.
//
// The runs are run_size long and claimed as the threads come free, the
// calling thread's from the front, the others' from the back: a thread
// that other work on the machine holds back leaves its runs to the
// others, and each thread keeps to the same end of the order, so the
// tallies a thread wrote for a node are mostly its own to read at the next.
// Since every run is scored whoever claims it, the choice is the same on
// any number of threads; the threads beyond the caller's are borrowed from
// the budget for this node only.
Seg *PartitionSearch::BestOfRuns(int count, int parts, int run_size,
                                 const std::function<void(int, int, RunBest *)> &score_run,
                                 int64_t *best_cost) {
  const int runs = (count + run_size - 1) / run_size;
  runs_.assign(static_cast<size_t>(runs), RunBest{nullptr, NO_COST_YET});
  // The next run from the front (high half) and one past the next from
  // the back (low half), claimed together.
  std::atomic<uint64_t> ends{static_cast<uint64_t>(runs)};
  const BorrowedThreads extra(budget_, std::min(parts, runs) - 1);
  crew_.Run(1 + extra.count(), [&](int part) {
    uint64_t e = ends.load();
    for (;;) {
      const uint32_t front = static_cast<uint32_t>(e >> 32), back = static_cast<uint32_t>(e);
      if (front >= back) return;
      const uint32_t run = part == 0 ? front : back - 1;
      const uint64_t next = part == 0 ? (uint64_t{front + 1} << 32 | back)
                                      : (uint64_t{front} << 32 | (back - 1));
      if (!ends.compare_exchange_weak(e, next)) continue;  // e now holds the ends again
      const int first = static_cast<int>(run) * run_size;
      score_run(first, std::min(first + run_size, count), &runs_[run]);
      e = ends.load();
    }
  });
  Seg *best = nullptr;
  for (const RunBest &run : runs_) {
    if (run.best && run.cost < *best_cost) {
      *best_cost = run.cost;
      best = run.best;
    }
  }
  return best;
}

void PartitionSearch::Hand(const SegBlock *left, const SegBlock *right, Inherited *left_gets,
                           Inherited *right_gets) {
  *left_gets = Inherited{};
  *right_gets = Inherited{};
  const bool left_big = SegCount(left) >= SegCount(right);
  const SegBlock *big = left_big ? left : right;
  const SegBlock *small = left_big ? right : left;
  Inherited *big_gets = left_big ? left_gets : right_gets;

  const int big_count = SegCount(big);
  TallySet *set = store_.Find(kept_set_);
  const int gone = set ? static_cast<int>(set->gone.size()) : 0;
  const bool lopsided = big_count >= HAND_ON_MIN_SEGS &&
                        (SegCount(small) + gone) * HAND_ON_RATIO <= big_count;
  if (!lopsided) {
    store_.Close(kept_set_);
    kept_set_ = 0;
    return;
  }
  big_gets->lopsided = lopsided_above_ + 1;
  if (!set) {
    // The next node may hand on in its turn.
    big_gets->score_full =
        big_gets->lopsided >= LOPSIDED_BEFORE_FULL && big_count >= FULL_MIN_SEGS;
    return;
  }
  // The small side's members leave the set.
  std::vector<const SegBlock *> waiting{small};
  while (!waiting.empty()) {
    const SegBlock *block = waiting.back();
    waiting.pop_back();
    for (Seg *seg = block->seg_list; seg; seg = seg->next_seg)
      if (seg->tally_set == kept_set_) store_.SegLeaving(seg);
    for (const SegBlock *child : block->children)
      if (child) waiting.push_back(child);
  }
  big_gets->set = kept_set_;
  kept_set_ = 0;
}

Seg *ChoosePartition(Progress &progress, int split_factor, SegBlock *top, int depth) {
  PartitionSearch search(progress, split_factor);
  return search.Choose(top, depth, PartitionSearch::Inherited{});
}
