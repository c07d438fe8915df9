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
#include "wad/level_lumps.h"
#include "wad/progress_display.h"

namespace {

// Present and holding at least one non-zero byte.
bool HasData(const Lump *lump) { return lump && lump->length != 0 && !LumpIsBlank(lump); }

const char *HeadingFormat(bool normal, bool gl) {
  if (normal && gl) return "Building normal and GL nodes on %s";
  if (normal) return "Building normal nodes only on %s";
  if (gl) return "Building GL nodes on %s";
  return "Building _nothing_ on %s";
}

void ShowHeading(const Level &level) {
  std::string heading =
      FormatText(HeadingFormat(level.make_normal_nodes, level.make_gl_nodes), GetLevelName().c_str());
  DisplayBarText(1, heading);
  ShowMessage("\n\n%s\n\n", heading.c_str());
}

// Seg records name a linedef in 16 bits; a GL seg keeps 0xFFFF for "none".
void CheckLinedefNumbers(int limit) {
  int count = CurrentLevel().linedefs.count();
  if (count > limit)
    FailFatal("Level %s has %d linedefs: node lumps can name at most %d", GetLevelName().c_str(),
              count, limit);
}

// The highest VERTEXES number the segs about to be written name.
int HighestNormalVertex() {
  int highest = -1;
  for (const Seg *seg : CurrentLevel().segs) {
    if (seg->collapsed || seg->out_index == RemovedSeg) continue;
    for (const Vertex *vertex : {seg->start_vertex, seg->end_vertex})
      if (!IsGLVertex(*vertex) && vertex->index > highest) highest = vertex->index;
  }
  return highest;
}

GLNodeChoice ChooseGLForm(const std::vector<Node *> &order) {
  const Level &level = CurrentLevel();
  GLNodeCounts counts;
  counts.gl_vertices = level.gl_vertex_count;
  counts.highest_normal_vertex = HighestNormalVertex();
  counts.segs = level.next_seg_index;
  counts.subsectors = level.subsectors.count();
  counts.nodes = static_cast<int>(order.size());
  const BuildInfo &info = Settings();
  return ChooseGLNodeForm(counts, info.v5_gl_nodes, info.v1_gl_vertices);
}

void WriteGLLumps(const std::vector<Node *> &order) {
  CheckLinedefNumbers(0xFFFF);
  GLNodeChoice choice = ChooseGLForm(order);
  if (!choice.reason.empty()) ShowMessage("%s", GLNodeFormMessage(choice).c_str());
  if (choice.form == GLNodeForm::V5) {
    PutFixedGLVertices("gNd5");
    PutV5GLSegs();
    PutV5GLSubsectors();
    PutV5GLNodes(order);
  } else {
    if (choice.form == GLNodeForm::V1)
      PutVertices("GL_VERT", true);
    else
      PutFixedGLVertices("gNd2");
    PutGLSegs();
    PutSubsecLump("GL_SSECT", true);
    PutNodes("GL_NODES", true, order);
  }
  NewGLLump("GL_PVS");
}

// Engines tell the node forms apart by their first four bytes only.
bool FirstNodeLooksExtended(const std::vector<Node *> &order) {
  if (order.empty()) return false;
  StoredPartition line = PartitionOf(order.front());
  int x = line.x & 0xFFFF;
  int y = line.y & 0xFFFF;
  return y == 0x444F && (x == 0x4E58 || x == 0x4E5A);  // "XNOD", "ZNOD"
}

NormalNodeChoice ChooseNormalForm(const std::vector<Node *> &order) {
  const Level &level = CurrentLevel();
  NormalNodeCounts counts;
  counts.vertices = level.normal_vertex_count;
  counts.segs = level.next_seg_index;
  counts.subsectors = level.subsectors.count();
  counts.nodes = static_cast<int>(order.size());
  counts.looks_extended = FirstNodeLooksExtended(order);
  const BuildInfo &info = Settings();
  return ChooseNormalNodeForm(counts, info.extended_normal_nodes, info.compress_nodes);
}

void WriteNormalLumps(const std::vector<Node *> &order) {
  // The GL lumps are already written: snapping and dropping the minisegs
  // now cannot change what they show.
  if (!Settings().v1_gl_vertices) SnapAllSubsecs();
  DropMinisegs();
  CheckLinedefNumbers(0x10000);
  const Level &level = CurrentLevel();
  NormalNodeChoice choice = ChooseNormalForm(order);
  if (!choice.reason.empty()) ShowMessage("%s", NormalNodeFormMessage(choice).c_str());
  const bool extended = choice.form != NormalNodeForm::Classic;
  // Extended nodes keep their split vertices to themselves: VERTEXES holds
  // the map's own.
  PutVertices("VERTEXES", false, extended ? level.map_vertex_count : -1);
  PutSectorLump();
  PutSidedefLump();
  if (level.is_hexen)
    PutHexenLinedefLump();
  else
    PutLinedefLump();
  if (extended) {
    PutXnodLumps(order, level.map_vertex_count, choice.form == NormalNodeForm::Znod);
    return;
  }
  PutSegs();
  PutSubsecLump("SSECTORS", false);
  PutNodes("NODES", false, order);
}

// A UDMF level: GL nodes only, built on the text's own numbering.
void ReadUdmfLevel(Level &level) {
  level.has_normal_nodes = 0;
  level.make_normal_nodes = 0;
  level.make_gl_nodes = 1;
  ShowHeading(level);
  ReadTextLevel();
  ShowMessage("Loaded %d vertices, %d sectors, %d sides, %d lines\n", level.vertices.count(),
              level.sectors.count(), level.sidedefs.count(), level.linedefs.count());
  level.map_vertex_count = level.normal_vertex_count;
  BuildVertexTips();
}

// ZNODES, which the text-map engines read their GL nodes from; they build
// their own BLOCKMAP and REJECT.
void WriteUdmfLevel(Node *root) {
  const Level &level = CurrentLevel();
  std::vector<Node *> order = NumberNodes(root);
  std::vector<uint8_t> lump = ZdoomGLLump(order, level.map_vertex_count, level.linedefs.count(),
                                          Settings().compress_nodes != 0);
  ShowMessage("ZNODES holds %.4s GL nodes\n", reinterpret_cast<const char *>(lump.data()));
  AddToLump(NewLevelLump("ZNODES"), lump.data(), lump.size());
}

}  // namespace

bool NormalNodesPresent() {
  return LookupLevelLump("NODES") != nullptr && HasData(LookupLevelLump("SEGS")) &&
         HasData(LookupLevelLump("SSECTORS"));
}

void ReadLevel() {
  const BuildInfo &info = Settings();
  Level &level = CurrentLevel();
  level.is_text = LevelIsText() ? 1 : 0;
  if (level.is_text) {
    ReadUdmfLevel(level);
    return;
  }

  level.has_normal_nodes = NormalNodesPresent();
  level.make_normal_nodes =
      !info.write_gwa &&
      (info.rebuild_normal_nodes || (!info.skip_normal_nodes && !level.has_normal_nodes));
  level.make_gl_nodes = info.write_gwa || !info.skip_gl_nodes;
  ShowHeading(level);

  level.is_hexen = info.assume_hexen ? 1 : 0;
  if (!level.is_hexen && LookupLevelLump("BEHAVIOR")) {
    ShowMessage("Hexen level detected.\n");
    level.is_hexen = 1;
  }

  ReadVertices();
  ReadSectors();
  ReadSidedefs();
  if (level.is_hexen)
    ReadHexenLinedefs();
  else
    ReadLinedefs();
  ShowMessage("Loaded %d vertices, %d sectors, %d sides, %d lines\n", level.vertices.count(),
              level.sectors.count(), level.sidedefs.count(), level.linedefs.count());

  // The passes renumber the map records, so they run exactly when the map
  // lumps are rewritten.
  if (level.make_normal_nodes && !info.prune_nothing)
    PruneLevel(info.merge_sidedefs, info.keep_unused_sectors);
  level.map_vertex_count = level.normal_vertex_count;
  if (level.is_hexen) ScanPolyobjSpots();
  BuildVertexTips();
}

void WriteLevel(Node *root) {
  const BuildInfo &info = Settings();
  const Level &level = CurrentLevel();
  if (level.is_text) {
    WriteUdmfLevel(root);
    return;
  }

  // With V1 GL vertices both node sets show the snapped tree; it is snapped
  // once, before anything is written.
  std::vector<Node *> order;
  if (level.make_gl_nodes || level.make_normal_nodes) order = NumberNodes(root);
  if (info.v1_gl_vertices) SnapAllSubsecs();
  if (level.make_gl_nodes) WriteGLLumps(order);
  if (level.make_normal_nodes) WriteNormalLumps(order);

  if (!info.write_gwa) {
    BuildBlockmap();
    if (!info.skip_reject || !LookupLevelLump("REJECT")) BuildSimpleReject();
  }
}
