#include "bsp/node_tree.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "bsp/lookahead_scorer.h"
#include "bsp/partition_line.h"
#include "bsp/partition_search.h"
#include "bsp/seg_blocks.h"
#include "bsp/seg_division.h"
#include "bsp/sector_divider.h"
#include "bsp/seg_geometry.h"
#include "bsp/split_partition.h"
#include "bsp/subsector_loop.h"
#include "base/report.h"
#include "level/level.h"

namespace {

// Neighbouring segs whose angles round the middle differ by no more than
// this keep their incoming order.
constexpr double CLOCKWISE_TOLERANCE = 1.0 / 1024.0;

// A top block for one side of a node: the divided block's box, nothing else.
SegBlock *TakeSideBlock(BspBuild &bsp, const SegBlock *parent) {
  SegBlock *side = TakeBlock(bsp);
  side->x1 = parent->x1;
  side->y1 = parent->y1;
  side->x2 = parent->x2;
  side->y2 = parent->y2;
  return side;
}

void ComputeMiddle(Subsector *sub) {
  double sum_x = 0;
  double sum_y = 0;
  int count = 0;
  for (const Seg *seg = sub->seg_list; seg; seg = seg->next_seg) {
    sum_x += seg->start_vertex->x + seg->end_vertex->x;
    sum_y += seg->start_vertex->y + seg->end_vertex->y;
    count += 2;
  }
  sub->middle_x = sum_x / count;
  sub->middle_y = sum_y / count;
}

double AngleFromMiddle(const Subsector *sub, const Seg *seg) {
  return AngleOf(seg->start_vertex->x - sub->middle_x, seg->start_vertex->y - sub->middle_y);
}

// Gnome sort by decreasing angle: stable within the tolerance, and cheap on
// the small, nearly sorted lists it sees. A seg's angle depends on nothing
// the sort changes, so each is worked out once and travels with its seg.
void SortClockwise(const Subsector *sub, Seg **segs, double *angles, int count) {
  for (int k = 0; k < count; k++) angles[k] = AngleFromMiddle(sub, segs[k]);
  int i = 0;
  while (i + 1 < count) {
    if (angles[i] + CLOCKWISE_TOLERANCE < angles[i + 1]) {
      std::swap(segs[i], segs[i + 1]);
      std::swap(angles[i], angles[i + 1]);
      if (i > 0) i--;
    } else {
      i++;
    }
  }
}

void RelinkSegs(Subsector *sub, Seg *const *segs, int count) {
  Seg **link = &sub->seg_list;
  for (int i = 0; i < count; i++) {
    *link = segs[i];
    link = &segs[i]->next_seg;
  }
  *link = nullptr;
}

}  // namespace

void SetNodeLine(BspBuild &bsp, Node *node, const Seg *partition) {
  SetNodeLineTo(bsp, node, LineOfPartition(partition));
}

void SetNodeLineTo(BspBuild &bsp, Node *node, const DividingLine &line) {
  // Whole-number lines are written as they are; a fractional one only by
  // the forms that keep fractions, which read line_x to line_dy.
  node->x = static_cast<int>(line.start_x);
  node->y = static_cast<int>(line.start_y);
  node->dx = static_cast<int>(line.delta_x);
  node->dy = static_cast<int>(line.delta_y);
  node->line_x = line.start_x;
  node->line_y = line.start_y;
  node->line_dx = line.delta_x;
  node->line_dy = line.delta_y;
  node->on_fractional_line = line.fractional;
  node->long_partition = line.long_partition ? 1 : 0;
  if (line.long_partition && line.moved)
    bsp.report().MinorWarning("Loss of accuracy on VERY long node: (%d,%d) -> (%d,%d)\n", node->x, node->y,
                                  node->x + node->dx, node->y + node->dy);
}

namespace {

// One step of the build, kept on an explicit stack: build the tree of a
// block into a child slot, or give a side block back once its tree is done.
struct BuildStep {
  enum Kind { Build, Recycle } kind;
  SegBlock *block;
  Node **node_out;
  Subsector **subsector_out;
  int depth;
  PartitionSearch::Inherited inherited;
  int ahead_job = -1;  // its candidates are being scored ahead (LookaheadScorer)
  int ahead_set = 0;   // from the segs of this set
};

// Waiting nodes smaller than this are not scored ahead: the build comes
// back to them soon, and readying the job costs about as much as it saves.
// Nodes of PartitionSearch::PARALLEL_MIN_CANDIDATES or more are scored on
// the lent threads in their turn instead.
constexpr int AHEAD_MIN_SEGS = 64;

// Where the build may have waiting nodes scored ahead, on a lent thread.
struct Lookahead {
  LookaheadScorer *scorer;  // none: every node is scored in its turn
  int64_t margin;

  // Readies and posts the job of a waiting side when it pays.
  void Offer(PartitionSearch *search, BuildStep *step) {
    const int segs = step->block->real_count + step->block->mini_count;
    if (!scorer || segs < AHEAD_MIN_SEGS || segs >= PartitionSearch::PARALLEL_MIN_CANDIDATES) return;
    // A side that inherits tallies is not scored ahead: asked first, so
    // that no thread is borrowed for a job that is never posted.
    if (step->inherited.set != 0 || !scorer->Ready()) return;
    PartitionSearch::AheadJob job;
    if (!search->ReadyAhead(step->block, step->inherited, margin, &job)) return;
    step->ahead_set = job.set;
    step->ahead_job = scorer->Post(std::move(job));
  }
  // The node's partition: from its job when it was scored ahead, or
  // chosen now.
  Seg *Choose(PartitionSearch *search, const BuildStep &step) {
    Seg *partition = nullptr;
    if (step.ahead_job >= 0 && search->TakeAhead(scorer->Claim(step.ahead_job), step.ahead_set, step.block,
                                                 step.depth, step.inherited, &partition))
      return partition;
    return search->Choose(step.block, step.depth, step.inherited);
  }
};

// Divides the block by the line into a node whose two sides are pushed to
// be built (left on top, so it is built first).
void MakeNode(BspBuild &bsp, const BuildStep &step, PartitionSearch *search, Lookahead *ahead,
              const Seg &dividing, const DividingLine &line, std::vector<BuildStep> *stack) {
  SegBlock *block = step.block;
  SegBlock *left = TakeSideBlock(bsp, block);
  SegBlock *right = TakeSideBlock(bsp, block);

  Intersection *cuts = nullptr;
  SideExtremes extremes;
  SeparateSegs(bsp, block, &dividing, left, right, &cuts, search->watcher(), &extremes);

  if (right->real_count == 0 && right->mini_count == 0)
    FailInternal("Separated seg-list has no RIGHT side");
  if (left->real_count == 0 && left->mini_count == 0)
    FailInternal("Separated seg-list has no LEFT side");

  bsp.progress().Tick();

  MakeMinisegs(bsp, &dividing, left, right, &cuts, &extremes);

  Node *node = bsp.AllocNode();
  *step.node_out = node;
  SetNodeLineTo(bsp, node, line);

  node->left.bounds = extremes.left.Bounds();
  node->right.bounds = extremes.right.Bounds();

  PartitionSearch::Inherited left_gets, right_gets;
  search->Hand(left, right, &left_gets, &right_gets);

  const int depth = step.depth + 1;
  BuildStep right_step{BuildStep::Build, right, &node->right.child_node, &node->right.child_subsector,
                       depth, right_gets};
  // The right side waits for the whole left tree: its candidates can be
  // scored meanwhile.
  ahead->Offer(search, &right_step);
  stack->push_back({BuildStep::Recycle, right, nullptr, nullptr, 0, {}});
  stack->push_back(right_step);
  stack->push_back({BuildStep::Recycle, left, nullptr, nullptr, 0, {}});
  stack->push_back({BuildStep::Build, left, &node->left.child_node, &node->left.child_subsector,
                    depth, left_gets});
}

// The line dividing a convex block whose segs face several sectors, as a
// seg with a stand-in linedef of its own, or false when there is none.
bool DividerOf(BspBuild &bsp, Seg *dividing, DividingLine *line) {
  if (!FacesSeveralSectors(bsp.leaf_segs())) return false;
  SectorDivider divider;
  if (!FindSectorDivider(bsp.leaf_segs(), &divider)) return false;
  *dividing = Seg{};
  SetSegLine(dividing, divider.x, divider.y, divider.x + divider.dx, divider.y + divider.dy);
  dividing->origin_linedef = &bsp.divider_lines().emplace_back();
  *line = DividingLine{dividing->start_x,  dividing->start_y,      dividing->delta_x,
                       dividing->delta_y,  dividing->p_length,     dividing->along_offset,
                       dividing->cross_offset, false, false, false};
  return true;
}

// Partitions one block: either a subsector, or a node.
TreeResult BuildOne(BspBuild &bsp, const BuildStep &step, PartitionSearch *search, Lookahead *ahead,
                    PartitionObserver *observer, std::vector<BuildStep> *stack) {
  *step.node_out = nullptr;
  *step.subsector_out = nullptr;

  if (bsp.progress().Cancelled()) return TreeResult::Cancelled;

  SegBlock *block = step.block;
  Seg *partition = ahead->Choose(search, step);
  if (observer && !bsp.progress().Cancelled()) observer->PartitionChosen(block, partition);
  if (!partition) {
    // The search also gives up early on a cancel request.
    if (bsp.progress().Cancelled()) return TreeResult::Cancelled;
    CollectLeafSegs(block, &bsp.leaf_segs());
    partition = ChooseSplittingPartition(bsp.leaf_segs(), bsp.split_factor());
  }
  if (!partition) {
    Seg dividing;
    DividingLine line;
    if (DividerOf(bsp, &dividing, &line)) {
      MakeNode(bsp, step, search, ahead, dividing, line, stack);
      return TreeResult::Built;
    }
    *step.subsector_out = CreateSubsec(bsp, block);
    return TreeResult::Built;
  }

  // Divided by the line the node will hold, not by the seg's own ends.
  MakeNode(bsp, step, search, ahead, DividingSeg(partition), LineOfPartition(partition), stack);
  return TreeResult::Built;
}

}  // namespace

TreeResult BuildNodeTree(BspBuild &bsp, SegBlock *block, Node **node_out, Subsector **subsector_out, int depth,
                  PartitionObserver *observer) {
  PartitionSearch search(bsp.progress(), bsp.split_factor(), bsp.search_threads(), bsp.thread_budget());
  // After the search: a job being scored writes into the search's table.
  std::optional<LookaheadScorer> scorer;
  if (bsp.search_threads() > 1)
    scorer.emplace(bsp.thread_budget(), bsp.progress(), bsp.ahead.score_every_job);
  Lookahead ahead{scorer ? &*scorer : nullptr, bsp.ahead.margin};
  std::vector<BuildStep> stack;
  stack.push_back({BuildStep::Build, block, node_out, subsector_out, depth, {}});
  TreeResult result = TreeResult::Built;
  while (!stack.empty()) {
    const BuildStep step = stack.back();
    stack.pop_back();
    if (step.kind == BuildStep::Recycle) {
      RecycleBlock(bsp, step.block);
    } else if (result == TreeResult::Built) {
      result = BuildOne(bsp, step, &search, &ahead, observer, &stack);
    } else {
      // After a cancel the blocks still go back to the pool, nothing more
      // is built.
      *step.node_out = nullptr;
      *step.subsector_out = nullptr;
    }
  }
  if (observer) observer->SearchDone(search.figures());
  return result;
}

Subsector *CreateSubsec(BspBuild &bsp, SegBlock *block) {
  Subsector *sub = bsp.AllocSubsector();
  sub->out_index = bsp.subsectors.count() - 1;

  CollectBlockSegs(bsp, sub, block);
  DropMinisegsOutside(sub);

  // Only a level without a single seg can get here with nothing: its middle
  // point would be 0 / 0.
  if (!sub->seg_list) FailFatal("The level has no segs: there is nothing to build nodes from");

  ComputeMiddle(sub);
  return sub;
}

void CollectBlockSegs(BspBuild &bsp, Subsector *subsector, SegBlock *block) {
  while (Seg *seg = block->seg_list) {
    block->seg_list = seg->next_seg;
    seg->owner_block = nullptr;
    seg->next_seg = subsector->seg_list;
    subsector->seg_list = seg;
  }

  for (SegBlock *&child : block->children) {
    if (!child) continue;
    CollectBlockSegs(bsp, subsector, child);
    RecycleBlock(bsp, child);
    child = nullptr;
  }

  block->real_count = 0;
  block->mini_count = 0;
}

void ClockwiseOrder(Subsector *subsector) {
  int count = 0;
  for (const Seg *seg = subsector->seg_list; seg; seg = seg->next_seg) count++;

  // Most subsectors are small: sort them without touching the heap.
  std::array<Seg *, 32> fixed;
  std::array<double, 32> fixed_angles;
  std::vector<Seg *> allocated;
  std::vector<double> allocated_angles;
  Seg **segs = fixed.data();
  double *angles = fixed_angles.data();
  if (count > static_cast<int>(fixed.size())) {
    allocated.resize(static_cast<size_t>(count));
    allocated_angles.resize(static_cast<size_t>(count));
    segs = allocated.data();
    angles = allocated_angles.data();
  }

  int i = 0;
  for (Seg *seg = subsector->seg_list; seg; seg = seg->next_seg) segs[i++] = seg;

  SortClockwise(subsector, segs, angles, count);
  FollowLoop(segs, count);
  RelinkSegs(subsector, segs, count);
}
