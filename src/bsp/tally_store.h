// The candidates' tallies that the partition search keeps for a node's
// child, and what the child needs to bring them up to date.
#ifndef TARVIK_BSP_TALLY_STORE_H
#define TARVIK_BSP_TALLY_STORE_H

#include <cstdint>
#include <vector>

#include "level/records.h"
#include "bsp/seg_division.h"

// The sums a candidate's cost is made of. Every term is one seg's, so the
// tallies of seg sets add and subtract exactly.
struct SegTally {
  int64_t cost;  // split and near penalties
  int left_real, right_real, left_mini, right_mini;
};

inline void AddTally(SegTally *to, const SegTally &t) {
  to->cost += t.cost;
  to->left_real += t.left_real;
  to->right_real += t.right_real;
  to->left_mini += t.left_mini;
  to->right_mini += t.right_mini;
}

inline void SubtractTally(SegTally *from, const SegTally &t) {
  from->cost -= t.cost;
  from->left_real -= t.left_real;
  from->right_real -= t.right_real;
  from->left_mini -= t.left_mini;
  from->right_mini -= t.right_mini;
}

// The values of a seg that its terms read, side by side.
struct ScanSeg {
  double start_x, start_y, end_x, end_y;
  double delta_x, delta_y;
  const Linedef *origin_linedef;
  int real;        // has a linedef
  int keep_whole;  // splitting it pays the keep-whole rate
};

inline ScanSeg ScanOf(const Seg *seg) {
  const bool real = seg->linedef != nullptr;
  return ScanSeg{seg->start_x,  seg->start_y,         seg->end_x,
                 seg->end_y,    seg->delta_x,         seg->delta_y,
                 seg->origin_linedef, real ? 1 : 0, real && seg->linedef->keep_whole ? 1 : 0};
}

// Full tallies of every candidate of one node, kept for its big child.
// A seg is a member while its tally_set is the set's id: it was one of the
// node's segs, unchanged. Segs that stop being members (split, or gone to
// the other side) are listed in `gone` with the values they had.
struct TallySet {
  int id;
  std::vector<SegTally> tallies;  // by tally_slot of the member candidates
  std::vector<ScanSeg> gone;
};

class TallyStore : public SplitWatcher {
 public:
  // A new empty set; its id is never handed out again.
  TallySet *Open();
  // The live set of that id, or none.
  TallySet *Find(int id);
  void Close(int id);

  // A member about to change leaves its set, recorded as it was.
  void SegChanging(Seg *seg) override;
  // A member that went to the other side of its node leaves its set.
  void SegLeaving(Seg *seg) { SegChanging(seg); }

 private:
  std::vector<TallySet> sets_;  // few at once: one per pending big child
  int next_id_ = 1;
};

#endif
