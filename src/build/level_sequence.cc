/*
 * Handles a level's lumps on both sides of its node build: one half fills the records, the other
 * turns the finished tree into lumps. ReadLevel and WriteLevel each make a short-lived Sequence of
 * references, so what must last between the two calls, such as make_gl_nodes and map_vertex_count,
 * is kept in the Level. Text levels take a path of their own through both halves. In other levels
 * the GL lumps go out before the normal ones, because writing the normal ones changes the segs.
 */
#include "build/level_sequence.h"

#include <string>
#include <vector>

#include "blockmap/blockmap.h"
#include "bsp/gl_v5_writers.h"
#include "bsp/node_fields.h"
#include "bsp/node_forms.h"
#include "bsp/node_writers.h"
#include "bsp/xnod_writer.h"
#include "bsp/zdoom_gl_writer.h"
#include "bsp/tree_finishing.h"
#include "bsp/vertex_tips.h"
#include "base/report.h"
#include "level/level.h"
#include "level/map_readers.h"
#include "level/map_writers.h"
#include "level/polyobj.h"
#include "level/pruning.h"
#include "level/text_level.h"
#include "reject/reject.h"
#include "reject/sight_reject.h"
#include "wad/level_lumps.h"

namespace {

// Present and holding at least one non-zero byte.
bool HasData(const Lump *lump) { return lump && lump->length != 0 && !LumpIsBlank(lump); }

const char *HeadingFormat(bool normal, bool gl) {
  if (normal && gl) return "Building normal and GL nodes on %s";
  if (normal) return "Building normal nodes only on %s";
  if (gl) return "Building GL nodes on %s";
  return "Building _nothing_ on %s";
}

}  // namespace

// NODES may be empty, since a level of one subsector has no node. Blank SEGS or SSECTORS mean that
// the nodes still have to be built.
bool NormalNodesPresent(const Level &level) {
  return level.lumps->Find("NODES") != nullptr && HasData(level.lumps->Find("SEGS")) &&
         HasData(level.lumps->Find("SSECTORS"));
}

namespace {

// Reads and writes one level's lumps around its node build.
struct Sequence {
  void ShowHeading() {
    std::string heading =
        FormatText(HeadingFormat(level.make_normal_nodes, level.make_gl_nodes), level.name().c_str());
    level.progress.BarText(1, heading);
    level.report.Message("\n\n%s\n\n", heading.c_str());
  }

  // Seg records name a linedef in 16 bits; a GL seg keeps 0xFFFF for "none".
  void CheckLinedefNumbers(int limit) {
    int count = level.linedefs.count();
    if (count > limit)
      FailFatal("Level %s has %d linedefs: node lumps can name at most %d", level.name().c_str(),
                count, limit);
  }

  // The highest VERTEXES number the segs about to be written name.
  int HighestNormalVertex() {
    // Stays -1 when no seg to be written touches a normal vertex.
    int highest = -1;
    for (const Seg *seg : level.segs) {
      // These segs are still in the list but do not reach the lumps, so their vertices must not
      // affect the choice of form.
      if (seg->collapsed || seg->out_index == RemovedSeg) continue;
      for (const Vertex *vertex : {seg->start_vertex, seg->end_vertex})
        if (!IsGLVertex(*vertex) && vertex->index > highest) highest = vertex->index;
    }
    return highest;
  }

  GLNodeChoice ChooseGLForm(const std::vector<Node *> &order) {
    GLNodeCounts counts;
    counts.gl_vertices = level.gl_vertex_count;
    counts.highest_normal_vertex = HighestNormalVertex();
    // This counts the segs numbered for output, whereas segs.count() also includes those collapsed
    // or removed.
    counts.segs = level.next_seg_index;
    counts.subsectors = level.subsectors.count();
    counts.nodes = static_cast<int>(order.size());
    return ChooseGLNodeForm(counts, info.v5_gl_nodes, info.v1_gl_vertices);
  }

  void WriteGLLumps(const std::vector<Node *> &order) {
    // 65535 linedefs are numbered 0 to 65534, which leaves 0xFFFF free.
    CheckLinedefNumbers(0xFFFF);
    GLNodeChoice choice = ChooseGLForm(order);
    if (!choice.reason.empty()) level.report.Message("%s", GLNodeFormMessage(choice).c_str());
    // The V5 form has writers of its own. The other two forms share their seg, subsector and node
    // writers and differ in how the vertices are written.
    if (choice.form == GLNodeForm::V5) {
      PutFixedGLVertices(bsp, "gNd5");
      PutV5GLSegs(bsp);
      PutV5GLSubsectors(bsp);
      PutV5GLNodes(bsp, order);
    } else {
      if (choice.form == GLNodeForm::V1)
        PutVertices(bsp, "GL_VERT", true);
      else
        PutFixedGLVertices(bsp, "gNd2");
      PutGLSegs(bsp);
      PutSubsecLump(bsp, "GL_SSECT", true);
      PutNodes(bsp, "GL_NODES", true, order);
    }
    level.lumps->NewGLLump("GL_PVS");
  }

  // Engines tell the node forms apart by their first four bytes only.
  bool FirstNodeLooksExtended(const std::vector<Node *> &order) {
    // Without a node there are no first four bytes to be misread.
    if (order.empty()) return false;
    StoredPartition line = PartitionOf(order.front());
    // The mask turns a negative coordinate into its 16-bit pattern, as the lump stores it.
    int x = line.x & 0xFFFF;
    int y = line.y & 0xFFFF;
    // The lump starts with the first node's x and y, low byte first. A partition at (20056, 17487)
    // is 0x4E58 and 0x444F, stored as the bytes 58 4E 4F 44, which read as XNOD.
    return y == 0x444F && (x == 0x4E58 || x == 0x4E5A);  // "XNOD", "ZNOD"
  }

  NormalNodeChoice ChooseNormalForm(const std::vector<Node *> &order) {
    NormalNodeCounts counts;
    counts.vertices = level.normal_vertex_count;
    counts.segs = level.next_seg_index;
    counts.subsectors = level.subsectors.count();
    counts.nodes = static_cast<int>(order.size());
    counts.looks_extended = FirstNodeLooksExtended(order);
    return ChooseNormalNodeForm(counts, info.extended_normal_nodes, info.compress_nodes);
  }

  void WriteNormalLumps(const std::vector<Node *> &order) {
    // The GL lumps are already written: snapping and dropping the minisegs
    // now cannot change what they show.
    if (!bsp.v1_gl_vertices) SnapAllSubsecs(bsp);
    DropMinisegs(bsp);
    // 65536 linedefs are numbered 0 to 65535. With the minisegs gone no seg needs a value for
    // "none", so the last number can be used too.
    CheckLinedefNumbers(0x10000);
    // Chosen after the minisegs are dropped, so that the counts are those of the segs still to be
    // written.
    NormalNodeChoice choice = ChooseNormalForm(order);
    if (!choice.reason.empty()) level.report.Message("%s", NormalNodeFormMessage(choice).c_str());
    const bool extended = choice.form != NormalNodeForm::Classic;
    // Extended nodes keep their split vertices to themselves: VERTEXES holds
    // the map's own.
    PutVertices(bsp, "VERTEXES", false, extended ? level.map_vertex_count : -1);
    // The map records are written again because PruneLevel may have removed or renumbered some of
    // them, and the new segs use the new numbers.
    PutSectorLump(level);
    PutSidedefLump(level);
    if (level.is_hexen)
      PutHexenLinedefLump(level);
    else
      PutLinedefLump(level);
    // PutXnodLumps takes the place of the three classic writers below.
    if (extended) {
      PutXnodLumps(bsp, order, level.map_vertex_count, choice.form == NormalNodeForm::Znod);
      return;
    }
    PutSegs(bsp);
    PutSubsecLump(bsp, "SSECTORS", false);
    PutNodes(bsp, "NODES", false, order);
  }

  // A UDMF level: GL nodes only, built on the text's own numbering.
  void ReadUdmfLevel() {
    // The flags have to be set before ShowHeading, which picks its text by them.
    level.has_normal_nodes = 0;
    level.make_normal_nodes = 0;
    level.make_gl_nodes = 1;
    ShowHeading();
    ReadTextLevel(level);
    level.report.Message("Loaded %d vertices, %d sectors, %d sides, %d lines\n", level.vertices.count(),
                level.sectors.count(), level.sidedefs.count(), level.linedefs.count());
    // Taken before the node build adds split vertices, so that the writers can tell the map's own
    // vertices from those.
    level.map_vertex_count = level.normal_vertex_count;
    BuildVertexTips(bsp);
  }

  // ZNODES, which the text-map engines read their GL nodes from; they build
  // their own BLOCKMAP and REJECT.
  void WriteUdmfLevel(Node *root) {
    std::vector<Node *> order = NumberNodes(bsp, root);
    std::vector<uint8_t> lump = ZdoomGLLump(bsp, order, level.map_vertex_count, level.linedefs.count(),
                                            info.compress_nodes != 0);
    // The lump begins with a four-letter signature such as XGLN or ZGLN. The precision in %.4s
    // stops the print there, as binary data follows.
    level.report.Message("ZNODES holds %.4s GL nodes\n", reinterpret_cast<const char *>(lump.data()));
    AddToLump(level.lumps->NewLevelLump("ZNODES"), lump.data(), lump.size());
  }



  void ReadLevel() {
    level.is_text = level.lumps->is_text() ? 1 : 0;
    if (level.is_text) {
      ReadUdmfLevel();
      return;
    }

    level.has_normal_nodes = NormalNodesPresent(level);
    // A GWA run makes no normal nodes. Otherwise rebuild_normal_nodes wins over skip_normal_nodes,
    // and with neither set they are made when absent: a level that has them gets make_normal_nodes
    // = 0 and keeps its own.
    level.make_normal_nodes =
        !info.write_gwa &&
        (info.rebuild_normal_nodes || (!info.skip_normal_nodes && !level.has_normal_nodes));
    // A GWA run makes GL nodes even when skip_gl_nodes is set.
    level.make_gl_nodes = info.write_gwa || !info.skip_gl_nodes;
    ShowHeading();

    level.is_hexen = info.assume_hexen ? 1 : 0;
    // The option settles the format. Without it a BEHAVIOR lump marks a Hexen level, whose linedef
    // records need a different reader.
    if (!level.is_hexen && level.lumps->Find("BEHAVIOR")) {
      level.report.Message("Hexen level detected.\n");
      level.is_hexen = 1;
    }

    // Sidedefs name sectors, and linedefs name vertices and sidedefs, so the records are read
    // before those that refer to them.
    ReadVertices(level);
    ReadSectors(level);
    ReadSidedefs(level);
    if (level.is_hexen)
      ReadHexenLinedefs(level);
    else
      ReadLinedefs(level);
    level.report.Message("Loaded %d vertices, %d sectors, %d sides, %d lines\n", level.vertices.count(),
                level.sectors.count(), level.sidedefs.count(), level.linedefs.count());

    // The passes renumber the map records, so they run exactly when the map
    // lumps are rewritten.
    if (level.make_normal_nodes && !info.prune_nothing)
      PruneLevel(level, info.merge_sidedefs, info.keep_unused_sectors);
    // Counted after the pruning, which may change the number of vertices, and before the build
    // adds split vertices.
    level.map_vertex_count = level.normal_vertex_count;
    if (level.is_hexen) ScanPolyobjSpots(level);
    BuildVertexTips(bsp);
  }

  void WriteLevel(BlockGrid &grid, Node *root) {
    if (level.is_text) {
      WriteUdmfLevel(root);
      return;
    }

    // With V1 GL vertices both node sets show the snapped tree; it is snapped
    // once, before anything is written.
    std::vector<Node *> order;
    // Numbered once, so the GL and the normal lumps share one node order.
    if (level.make_gl_nodes || level.make_normal_nodes) order = NumberNodes(bsp, root);
    if (info.v1_gl_vertices) SnapAllSubsecs(bsp);
    // The GL lumps come first because WriteNormalLumps drops the minisegs that GL segs need.
    if (level.make_gl_nodes) WriteGLLumps(order);
    if (level.make_normal_nodes) WriteNormalLumps(order);

    if (!info.write_gwa) {
      BuildBlockmap(grid, level, info.blockmap_limit);
      // full_reject wins over skip_reject. With skip_reject alone an existing REJECT is kept, but
      // a missing one is still built.
      if (info.full_reject)
        BuildSightReject(level, bsp.search_threads);
      else if (!info.skip_reject || !level.lumps->Find("REJECT"))
        BuildSimpleReject(level);
    }
  }

  // Both calls below fill these members by position, so their order matters.
  const BuildInfo &info;
  Level &level;
  BspBuild &bsp;
};

}  // namespace

void ReadLevel(const BuildInfo &info, BspBuild &bsp) { Sequence{info, bsp.level, bsp}.ReadLevel(); }

void WriteLevel(const BuildInfo &info, BspBuild &bsp, BlockGrid &grid, Node *root) {
  Sequence{info, bsp.level, bsp}.WriteLevel(grid, root);
}
