#include "bsp/gl_v5_writers.h"

#include "bsp/node_fields.h"
#include "bsp/node_writers.h"
#include "base/report.h"
#include "level/level.h"
#include "wad/level_lumps.h"

namespace {

constexpr int kNoLinedef = 0xFFFF;

uint32_t VertexNumber(const Vertex *vertex) {
  uint32_t number = static_cast<uint32_t>(vertex->index);
  return IsGLVertex(*vertex) ? number | V5GLVertexBit : number;
}

uint32_t Partner(const Seg *seg) {
  int partner = PartnerNumber(seg);
  return partner < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(partner);
}

}  // namespace

void PutV5GLSegs(BspBuild &bsp) {
  Lump *lump = bsp.level.lumps->NewGLLump("GL_SEGS");
  bsp.level.progress.Tick();
  SortSegsByIndex(bsp.level);
  int count = 0;
  for (const Seg *seg : bsp.level.segs) {
    if (seg->collapsed) continue;
    Record<16> record;
    record.Put32(VertexNumber(seg->start_vertex)).Put32(VertexNumber(seg->end_vertex));
    record.Put16(seg->linedef ? seg->linedef->index : kNoLinedef).Put16(seg->side);
    record.Put32(Partner(seg));
    record.AppendTo(lump);
    count++;
  }
  WarnVanillaOverflow(bsp, "GL segs", count);
  if (count != bsp.level.next_seg_index)
    FailInternal("PutV5GLSegs miscounted (%d != %d)", count, bsp.level.next_seg_index);
}

void PutV5GLSubsectors(BspBuild &bsp) {
  bsp.level.progress.Tick();
  Lump *lump = bsp.level.lumps->NewGLLump("GL_SSECT");
  for (const Subsector *subsector : bsp.level.subsectors) {
    Record<8> record;
    record.Put32(static_cast<uint32_t>(subsector->seg_total));
    record.Put32(static_cast<uint32_t>(FirstSegNumber(subsector)));
    record.AppendTo(lump);
  }
  WarnVanillaOverflow(bsp, "GL subsectors", bsp.level.subsectors.count());
}

void PutV5GLNodes(BspBuild &bsp, const std::vector<Node *> &order) {
  bsp.level.progress.Tick();
  Lump *lump = bsp.level.lumps->NewGLLump("GL_NODES");
  for (const Node *node : order) WideNodeRecord(node).AppendTo(lump);
  WarnVanillaOverflow(bsp, "GL nodes", static_cast<int>(order.size()));
  if (static_cast<int>(order.size()) != bsp.level.nodes.count())
    FailInternal("PutNodes miscounted (%d != %d)", static_cast<int>(order.size()),
                 bsp.level.nodes.count());
}
