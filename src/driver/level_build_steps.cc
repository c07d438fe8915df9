// The steps of a level's build that read its map lumps before the node
// build and write its lumps after it, in the order the lumps are read and
// written.
#include <string>
#include <vector>

#include "base/report.h"
#include "blockmap/blockmap.h"
#include "bsp/gl_v5_writers.h"
#include "bsp/node_fields.h"
#include "bsp/node_forms.h"
#include "bsp/node_writers.h"
#include "bsp/tree_finishing.h"
#include "bsp/vertex_tips.h"
#include "bsp/xnod_writer.h"
#include "bsp/zdoom_gl_writer.h"
#include "driver/level_build.h"
#include "driver/map_tables.h"
#include "level/map_readers.h"
#include "level/map_writers.h"
#include "level/polyobj.h"
#include "level/pruning.h"
#include "level/text_level.h"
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

// Engines tell the node forms apart by their first four bytes only.
bool FirstNodeLooksExtended(const std::vector<Node *> &order) {
  if (order.empty()) return false;
  StoredPartition line = PartitionOf(order.front());
  int x = line.x & 0xFFFF;
  int y = line.y & 0xFFFF;
  return y == 0x444F && (x == 0x4E58 || x == 0x4E5A);  // "XNOD", "ZNOD"
}

}  // namespace

bool NormalNodesPresent(const LevelLumps &lumps) {
  return lumps.Find("NODES") != nullptr && HasData(lumps.Find("SEGS")) &&
         HasData(lumps.Find("SSECTORS"));
}

namespace {

// Reads one level's map records and prepares them for the node builder.
struct MapReading {
  void ShowHeading() {
    std::string heading = FormatText(HeadingFormat(level.make_normal_nodes, level.make_gl_nodes),
                                     level.name().c_str());
    progress.LevelHeading(heading);
    report.Message("\n\n%s\n\n", heading.c_str());
  }

  // A UDMF level: GL nodes only, built on the text's own numbering.
  void ReadTextMap() {
    level.has_normal_nodes = 0;
    level.make_normal_nodes = 0;
    level.make_gl_nodes = 1;
    ShowHeading();
    ReadTextLevel(level, lumps.Find("TEXTMAP"), report);
    report.Message("Loaded %d vertices, %d sectors, %d sides, %d lines\n", level.vertices.count(),
                   level.sectors.count(), level.sidedefs.count(), level.linedefs.count());
    level.map_vertex_count = level.normal_vertex_count;
  }

  void ReadBinaryMap() {
    level.has_normal_nodes = NormalNodesPresent(lumps);
    level.make_normal_nodes =
        !info.write_gwa &&
        (info.rebuild_normal_nodes || (!info.skip_normal_nodes && !level.has_normal_nodes));
    level.make_gl_nodes = info.write_gwa || !info.skip_gl_nodes;
    ShowHeading();

    level.is_hexen = info.assume_hexen ? 1 : 0;
    if (!level.is_hexen && lumps.Find("BEHAVIOR")) {
      report.Message("Hexen level detected.\n");
      level.is_hexen = 1;
    }

    // A tick before each lump, so a host sees the reading go on.
    progress.Tick();
    ReadVertices(level, lumps.Find("VERTEXES"));
    progress.Tick();
    ReadSectors(level, lumps.Find("SECTORS"));
    progress.Tick();
    ReadSidedefs(level, lumps.Find("SIDEDEFS"));
    progress.Tick();
    if (level.is_hexen)
      ReadHexenLinedefs(level, lumps.Find("LINEDEFS"));
    else
      ReadLinedefs(level, lumps.Find("LINEDEFS"));
    report.Message("Loaded %d vertices, %d sectors, %d sides, %d lines\n", level.vertices.count(),
                   level.sectors.count(), level.sidedefs.count(), level.linedefs.count());

    // The passes renumber the map records, so they run exactly when the map
    // lumps are rewritten.
    if (level.make_normal_nodes && !info.prune_nothing)
      PruneLevel(level, report, progress, info.merge_sidedefs, info.keep_unused_sectors);
    level.map_vertex_count = level.normal_vertex_count;
    if (level.is_hexen) ScanPolyobjSpots(level, lumps.Find("THINGS"), report);
  }

  const BuildInfo &info;
  LevelLumps &lumps;
  Level &level;
  Report &report;
  Progress &progress;
};

}  // namespace

void ReadLevelMap(const BuildInfo &info, LevelLumps &lumps, BspBuild &bsp) {
  MapReading reading{info, lumps, bsp.level(), bsp.report(), bsp.progress()};
  Level &level = bsp.level();
  level.is_text = lumps.is_text() ? 1 : 0;
  if (level.is_text)
    reading.ReadTextMap();
  else
    reading.ReadBinaryMap();
  BuildVertexTips(bsp);
}

// Seg records name a linedef in 16 bits; a GL seg keeps 0xFFFF for "none".
void LevelBuild::CheckLinedefNumbers(int limit) {
  int count = level_.linedefs.count();
  if (count > limit)
    FailFatal("Level %s has %d linedefs: node lumps can name at most %d", level_.name().c_str(),
              count, limit);
}

// The highest VERTEXES number the segs about to be written name.
int LevelBuild::HighestNormalVertex() {
  int highest = -1;
  for (const Seg *seg : bsp_.segs) {
    if (seg->collapsed || seg->out_index == RemovedSeg) continue;
    for (const Vertex *vertex : {seg->start_vertex, seg->end_vertex})
      if (!IsGLVertex(*vertex) && vertex->index > highest) highest = vertex->index;
  }
  return highest;
}

void LevelBuild::WriteLumps(Node *root) {
  if (level_.is_text) {
    WriteTextLevelNodes(root);
    return;
  }

  MapTables::Settings settings;
  settings.block_limit = info_.blockmap_limit;
  settings.simple_reject = !info_.full_reject && (!info_.skip_reject || !lumps_.Find("REJECT"));
  MapTables tables(settings, grid_, level_, report_, progress_, bsp_.thread_budget());
  if (!info_.write_gwa) tables.Start();

  // With V1 GL vertices both node sets show the snapped tree; it is snapped
  // once, before anything is written.
  std::vector<Node *> order;
  if (level_.make_gl_nodes || level_.make_normal_nodes) order = NumberNodes(bsp_, root);
  if (info_.v1_gl_vertices) SnapAllSubsecs(bsp_);
  if (level_.make_gl_nodes) WriteGLLumps(order);
  if (level_.make_normal_nodes) WriteNormalLumps(order);
  if (!info_.write_gwa) WriteBlockmapAndReject(tables);
}

void LevelBuild::WriteGLLumps(const std::vector<Node *> &order) {
  CheckLinedefNumbers(0xFFFF);
  GLNodeCounts counts;
  counts.gl_vertices = level_.gl_vertex_count;
  counts.highest_normal_vertex = HighestNormalVertex();
  counts.segs = bsp_.next_seg_index;
  counts.subsectors = bsp_.subsectors.count();
  counts.nodes = static_cast<int>(order.size());
  GLNodeChoice choice = ChooseGLNodeForm(counts, info_.v5_gl_nodes, info_.v1_gl_vertices);
  if (!choice.reason.empty()) report_.Message("%s", GLNodeFormMessage(choice).c_str());
  if (choice.form == GLNodeForm::V5) {
    StoreGLLump("GL_VERT", FixedGLVertexLump(bsp_, "gNd5"));
    StoreGLLump("GL_SEGS", V5GLSegLump(bsp_));
    StoreGLLump("GL_SSECT", V5GLSubsectorLump(bsp_));
    StoreGLLump("GL_NODES", V5GLNodeLump(bsp_, order));
  } else {
    if (choice.form == GLNodeForm::V1)
      StoreGLLump("GL_VERT", VertexLump(bsp_, true));
    else
      StoreGLLump("GL_VERT", FixedGLVertexLump(bsp_, "gNd2"));
    StoreGLLump("GL_SEGS", GLSegLump(bsp_));
    StoreGLLump("GL_SSECT", SubsectorLump(bsp_, true));
    StoreGLLump("GL_NODES", NodeLump(bsp_, true, order));
  }
  StoreGLLump("GL_PVS", {});
}

void LevelBuild::WriteNormalLumps(const std::vector<Node *> &order) {
  // The GL lumps are already written: snapping and dropping the minisegs
  // now cannot change what they show.
  if (!bsp_.v1_gl_vertices()) SnapAllSubsecs(bsp_);
  DropMinisegs(bsp_);
  CheckLinedefNumbers(0x10000);
  NormalNodeCounts counts;
  counts.vertices = level_.normal_vertex_count;
  counts.segs = bsp_.next_seg_index;
  counts.subsectors = bsp_.subsectors.count();
  counts.nodes = static_cast<int>(order.size());
  counts.looks_extended = FirstNodeLooksExtended(order);
  NormalNodeChoice choice =
      ChooseNormalNodeForm(counts, info_.extended_normal_nodes, info_.compress_nodes);
  if (!choice.reason.empty()) report_.Message("%s", NormalNodeFormMessage(choice).c_str());
  const bool extended = choice.form != NormalNodeForm::Classic;
  // Extended nodes keep their split vertices to themselves: VERTEXES holds
  // the map's own.
  StoreLevelLump("VERTEXES", VertexLump(bsp_, false, extended ? level_.map_vertex_count : -1));
  WriteMapLumps();
  if (extended) {
    StoreLevelLump("SEGS", {});
    StoreLevelLump("SSECTORS", {});
    StoreLevelLump("NODES", XnodLump(bsp_, order, level_.map_vertex_count,
                                     choice.form == NormalNodeForm::Znod));
    return;
  }
  StoreLevelLump("SEGS", SegLump(bsp_));
  StoreLevelLump("SSECTORS", SubsectorLump(bsp_, false));
  StoreLevelLump("NODES", NodeLump(bsp_, false, order));
}

// SECTORS, SIDEDEFS and LINEDEFS, renumbered as pruning left them.
void LevelBuild::WriteMapLumps() {
  progress_.Tick();
  StoreLevelLump("SECTORS", SectorLump(level_, report_));
  progress_.Tick();
  StoreLevelLump("SIDEDEFS", SidedefLump(level_, report_));
  progress_.Tick();
  StoreLevelLump("LINEDEFS",
                 level_.is_hexen ? HexenLinedefLump(level_, report_) : LinedefLump(level_, report_));
}

// ZNODES, which the text-map engines read their GL nodes from; they build
// their own BLOCKMAP and REJECT.
void LevelBuild::WriteTextLevelNodes(Node *root) {
  std::vector<Node *> order = NumberNodes(bsp_, root);
  std::vector<uint8_t> lump = ZdoomGLLump(bsp_, order, level_.map_vertex_count,
                                          level_.linedefs.count(), info_.compress_nodes != 0);
  report_.Message("ZNODES holds %.4s GL nodes\n", reinterpret_cast<const char *>(lump.data()));
  StoreLevelLump("ZNODES", lump);
}

void LevelBuild::WriteBlockmapAndReject(MapTables &tables) {
  StoreLevelLump("BLOCKMAP", tables.TakeBlockmap());
  if (info_.full_reject)
    StoreLevelLump("REJECT", BuildSightRejectOnBorrowedThreads());
  else if (!info_.skip_reject || !lumps_.Find("REJECT"))
    StoreLevelLump("REJECT", tables.TakeReject());
}

// The table is the same on any number of threads, so it takes what the
// budget has free when it starts.
std::vector<uint8_t> LevelBuild::BuildSightRejectOnBorrowedThreads() {
  const BorrowedThreads extra(bsp_.thread_budget(), bsp_.search_threads() - 1);
  return BuildSightReject(level_, 1 + extra.count(), report_, progress_);
}
