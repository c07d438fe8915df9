// Field values and record packing shared by the node lump writers, in the
// classic forms and the extended ones.
#ifndef TARVIK_BSP_NODE_FIELDS_H
#define TARVIK_BSP_NODE_FIELDS_H

#include "bsp/bsp_build.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/report.h"
#include "bsp/bsp_records.h"

// One packed little-endian record, appended to its lump's bytes when
// complete.
template <size_t Size>
class Record {
 public:
  Record &Put8(int value) {
    bytes_[used_++] = static_cast<uint8_t>(value & 0xFF);
    return *this;
  }
  Record &Put16(int value) {
    bytes_[used_++] = static_cast<uint8_t>(value & 0xFF);
    bytes_[used_++] = static_cast<uint8_t>((value >> 8) & 0xFF);
    return *this;
  }
  Record &Put32(uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
      bytes_[used_++] = static_cast<uint8_t>((value >> shift) & 0xFF);
    return *this;
  }
  // Grown and copied: a range insert into a fresh vector draws a false
  // overflow warning from GCC 12.
  void AppendTo(std::vector<uint8_t> &bytes) const {
    const size_t at = bytes.size();
    bytes.resize(at + Size);
    std::memcpy(bytes.data() + at, bytes_, Size);
  }

 private:
  uint8_t bytes_[Size] = {};
  size_t used_ = 0;
};

// A 32-bit little-endian number at the end of bytes.
void AppendU32(std::vector<uint8_t> &bytes, uint32_t value);

// The subsectors' seg counts, behind their number, as the extended forms
// keep them: a subsector's first seg is implicit, the one after the last
// seg of the subsector before.
void AppendSubsectorSegCounts(BspBuild &bsp, std::vector<uint8_t> &bytes);

// Lump coordinates are truncated toward zero; only the low bits are kept.
int Truncated(double value);

// 16.16 fixed point, truncated toward zero.
uint32_t FixedPoint(double value);

// Output number of the seg's partner, or -1: no twin, or one that rounding
// took out of every subsector.
int PartnerNumber(const Seg *seg);

// A subsector always holds a seg once the tree is finished; an empty one
// (a level without walls) points at no seg rather than at garbage.
int FirstSegNumber(const Subsector *subsector);

// Puts the build's segs in output order; an unnumbered seg is fatal.
void SortSegsByIndex(BspBuild &bsp);

// Which segs a seg lump holds: the normal forms leave the minisegs out.
enum class SegsWritten { WithMinisegs, WallsOnly };

// The skeleton every seg lump shares: the segs in output order, each seg
// the lump holds (a collapsed one never) appended by put_record(seg,
// bytes). `what` names the writer in the internal error of a miscount.
// Returns the number written, which is always the build's seg count.
template <typename PutRecord>
int AppendSegRecords(BspBuild &bsp, std::vector<uint8_t> &bytes, SegsWritten which,
                     const char *what, PutRecord put_record) {
  SortSegsByIndex(bsp);
  int count = 0;
  for (const Seg *seg : bsp.segs) {
    if (seg->collapsed || (which == SegsWritten::WallsOnly && !seg->linedef)) continue;
    put_record(seg, bytes);
    count++;
  }
  if (count != bsp.next_seg_index)
    FailInternal("%s miscounted (%d != %d)", what, count, bsp.next_seg_index);
  return count;
}

// Numbers the nodes after their subtrees, right subtree first, and returns
// them in that order (the root last). Works without recursion, so a tree
// of any depth fits a thread's stack.
std::vector<Node *> NumberNodes(BspBuild &bsp, Node *root);

// The partition as stored: a very long line at half length so that it
// fits 16 bits.
struct StoredPartition {
  int x, y, dx, dy;
};
StoredPartition PartitionOf(const Node *node);

// Puts top, bottom, left, right of a child's box.
template <typename R>
void PutBounds(R &record, const BBox &box) {
  record.Put16(box.max_y).Put16(box.min_y).Put16(box.min_x).Put16(box.max_x);
}

// A node with 32-bit children, bit 31 marking a subsector: the node record
// of XNOD and of GL version 5.
constexpr uint32_t WideChildIsSubsector = 0x80000000u;
Record<32> WideNodeRecord(const Node *node);

#endif
