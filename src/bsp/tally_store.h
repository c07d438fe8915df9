// The candidates' tallies that the partition search keeps for a node's
// child, and what the child needs to bring them up to date.
#ifndef TARVIK_BSP_TALLY_STORE_H
#define TARVIK_BSP_TALLY_STORE_H

#include <cstdint>
#include <memory>
#include <vector>

#include "level/records.h"
#include "bsp/seg_division.h"
#include "bsp/seg_scan.h"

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
  // A new set of `size` tallies; its id is never handed out again. The
  // set stays where it is until closed, whatever else is opened.
  TallySet *Open(size_t size);
  // The live set of that id, or none.
  TallySet *Find(int id);
  // Closing keeps the set's memory for the next one opened: a deep tree
  // opens one a node.
  void Close(int id);

  // A member about to change leaves its set, recorded as it was.
  void SegChanging(Seg *seg) override;
  // A member that went to the other side of its node leaves its set.
  void SegLeaving(Seg *seg) { SegChanging(seg); }

 private:
  std::vector<std::unique_ptr<TallySet>> sets_;  // few at once: one per pending big child
  std::vector<std::unique_ptr<TallySet>> spare_;
  int next_id_ = 1;
};

#endif
