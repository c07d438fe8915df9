/*
 * Packs the numbered segs, subsectors and nodes of a built tree into byte vectors, in records of
 * 16, 8 and 32 bytes. The three lump functions share one course: tick the progress, reserve the
 * space, append the records and hand the count to WarnVanillaOverflow. The records refer to one
 * another by number, so the numbering must be finished before a lump is made.
 */
#include "bsp/gl_v5_writers.h"

#include "bsp/node_fields.h"
#include "bsp/node_writers.h"
#include "base/report.h"
#include "level/level.h"

namespace {

constexpr int kNoLinedef = 0xFFFF;

// The flag is ORed onto the vertex's own index: normal vertex 40000 stays 40000, GL vertex 0
// becomes 0x80000000.
uint32_t VertexNumber(const Vertex *vertex) {
  uint32_t number = static_cast<uint32_t>(vertex->index);
  return IsGLVertex(*vertex) ? number | V5GLVertexBit : number;
}

// PartnerNumber gives -1 for a seg with no twin or a removed one, and that is written as 32 set
// bits.
uint32_t Partner(const Seg *seg) {
  int partner = PartnerNumber(seg);
  return partner < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(partner);
}

}  // namespace

std::vector<uint8_t> V5GLSegLump(BspBuild &bsp) {
  bsp.progress().Tick();
  std::vector<uint8_t> bytes;
  bytes.reserve(16 * static_cast<size_t>(bsp.next_seg_index));
  int count = AppendSegRecords(bsp, bytes, SegsWritten::WithMinisegs, "PutV5GLSegs",
                               [](const Seg *seg, std::vector<uint8_t> &out) {
                                 Record<16> record;
                                 record.Put32(VertexNumber(seg->start_vertex));
                                 record.Put32(VertexNumber(seg->end_vertex));
                                 // The linedef field stays 16 bits wide here, so a miniseg's
                                 // missing linedef is 0xFFFF, not the 32-bit filler used for
                                 // partners.
                                 record.Put16(seg->linedef ? seg->linedef->index : kNoLinedef);
                                 record.Put16(seg->side).Put32(Partner(seg));
                                 record.AppendTo(out);
                               });
  WarnVanillaOverflow(bsp, "GL segs", count);
  return bytes;
}

std::vector<uint8_t> V5GLSubsectorLump(BspBuild &bsp) {
  bsp.progress().Tick();
  std::vector<uint8_t> bytes;
  bytes.reserve(8 * static_cast<size_t>(bsp.subsectors.count()));
  for (const Subsector *subsector : bsp.subsectors) {
    Record<8> record;
    record.Put32(static_cast<uint32_t>(subsector->seg_total));
    record.Put32(static_cast<uint32_t>(FirstSegNumber(subsector)));
    record.AppendTo(bytes);
  }
  WarnVanillaOverflow(bsp, "GL subsectors", bsp.subsectors.count());
  return bytes;
}

std::vector<uint8_t> V5GLNodeLump(BspBuild &bsp, const std::vector<Node *> &order) {
  bsp.progress().Tick();
  std::vector<uint8_t> bytes;
  bytes.reserve(32 * order.size());
  for (const Node *node : order) WideNodeRecord(node).AppendTo(bytes);
  WarnVanillaOverflow(bsp, "GL nodes", static_cast<int>(order.size()));
  // A node that the numbering walk did not reach from the root is missing from order and shows up
  // here as a difference in counts.
  if (static_cast<int>(order.size()) != bsp.nodes.count())
    FailInternal("PutNodes miscounted (%d != %d)", static_cast<int>(order.size()),
                 bsp.nodes.count());
  return bytes;
}
