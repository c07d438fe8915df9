// The candidates' tallies that the partition search keeps from a node for
// its big child, and what the child needs to bring them up to date.
#ifndef TARVIK_BSP_TALLY_STORE_H
#define TARVIK_BSP_TALLY_STORE_H

#include <cstdint>
#include <memory>
#include <vector>

#include "bsp/bsp_records.h"
#include "bsp/partition_line.h"
#include "bsp/seg_division.h"
#include "bsp/seg_scan.h"
#include "level/record_array.h"

// A candidate's full tallies, with the values of its line that bringing
// them up to date reads: the search reads these, not the seg, and finds
// them in one cache line.
struct alignas(64) CandidateTally {
  SegTally tally;
  double dx, dy, cross, length;
  const Linedef *origin;

  void TakeLine(const Seg *seg) {
    const DividingLine line = LineOfPartition(seg);
    dx = line.delta_x;
    dy = line.delta_y;
    cross = line.cross_offset;
    length = line.p_length;
    origin = seg->origin_linedef;
  }
  CandidateLine Line(int factor) const { return CandidateLine(origin, dx, dy, cross, length, factor); }
  bool slanted() const { return dx != 0 && dy != 0; }
};

// The tallies kept from one node for its big child, which a chain of
// lopsided nodes hands on and on. A seg is a member while its tally_set is
// the set's id: it was one of the node's segs, unchanged; a member
// candidate's tallies are in the store's table at its tally_slot. Segs that
// stop being members (split, or gone to the other side) are listed in
// `gone` with the values they had.
struct TallySet {
  int id;
  std::vector<ScanSeg> gone;
};

class TallyStore : public SplitWatcher {
 public:
  // A new empty set; its id is never handed out again.
  TallySet *Open();
  // The live set of that id, or none. A set stays where it is until
  // closed, whatever else is opened.
  TallySet *Find(int id);
  // Closing keeps the set's memory for the next one opened.
  void Close(int id);

  TallyStore() { table_.Alloc(); }  // place 0: none

  // The seg's own place in the table, made on first use. A seg is in at
  // most one live set at a time, so sets share the table. Entries never
  // move: a thread given an entry's address may tally into it while the
  // table grows on another (LookaheadScorer); looking a place up by its
  // number must wait until no place is being made.
  int SlotOf(Seg *seg);
  CandidateTally &Entry(int slot) { return *table_[static_cast<size_t>(slot)]; }
  const CandidateTally &Entry(int slot) const { return *table_[static_cast<size_t>(slot)]; }

  // A member about to change leaves its set, recorded as it was.
  void SegChanging(Seg *seg) override;
  // A member that went to the other side of its node leaves its set.
  void SegLeaving(Seg *seg) { SegChanging(seg); }

 private:
  std::vector<std::unique_ptr<TallySet>> sets_;  // few at once: one per pending big child
  std::vector<std::unique_ptr<TallySet>> spare_;
  RecordArray<CandidateTally> table_{"candidate tally"};
  int next_id_ = 1;
};

#endif
