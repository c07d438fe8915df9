/*
 * Takes one level from its map lumps to its finished ones. ReadLevel decides which node sets to
 * make, loads the records, prunes them if needed and prepares the vertex tips; WriteLevel then
 * takes the root of the node tree and writes the GL lumps, the normal lumps, the blockmap and the
 * reject as the settings ask. Both work on CurrentLevel, and WriteLevel relies on flags ReadLevel
 * stored there, so ReadLevel comes first.
 */
#include "level/level_sequence.h"

#include <string>

#include "blockmap/blockmap.h"
#include "bsp/node_writers.h"
#include "bsp/tree_finishing.h"
#include "bsp/vertex_tips.h"
#include "engine/report.h"
#include "level/level.h"
#include "level/map_readers.h"
#include "level/map_writers.h"
#include "level/polyobj.h"
#include "level/pruning.h"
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

void WriteGLLumps(Node *root) {
  if (Settings().v1_gl_vertices)
    PutVertices("GL_VERT", true);
  else
    PutV2Vertices();
  PutGLSegs();
  PutSubsecLump("GL_SSECT", true);
  PutNodes("GL_NODES", true, root);
  NewGLLump("GL_PVS");
}

void WriteNormalLumps(Node *root) {
  // The GL lumps are already written: snapping and dropping the minisegs
  // now cannot change what they show.
  if (!Settings().v1_gl_vertices) SnapAllSubsecs();
  DropMinisegs();
  PutVertices("VERTEXES", false);
  PutSectorLump();
  PutSidedefLump();
  if (CurrentLevel().is_hexen)
    PutHexenLinedefLump();
  else
    PutLinedefLump();
  PutSegs();
  PutSubsecLump("SSECTORS", false);
  PutNodes("NODES", false, root);
}

}  // namespace

// NODES need only exist, even empty, while SEGS and SSECTORS must each hold a non-zero byte: a
// level whose SEGS are all zero counts as having no normal nodes.
bool NormalNodesPresent() {
  return LookupLevelLump("NODES") != nullptr && HasData(LookupLevelLump("SEGS")) &&
         HasData(LookupLevelLump("SSECTORS"));
}

void ReadLevel() {
  const BuildInfo &info = Settings();
  Level &level = CurrentLevel();

  level.has_normal_nodes = NormalNodesPresent();
  // write_gwa rules out normal nodes and forces GL ones, even with skip_gl_nodes. Otherwise
  // rebuild_normal_nodes wins over skip_normal_nodes, and with neither set only a level lacking
  // normal nodes gets them.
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

  // Sidedefs refer to sectors, and linedefs to vertices and sidedefs, so what is referred to is
  // read first.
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
  // This and the vertex tips come after pruning, so they see the records as finally numbered.
  if (level.is_hexen) ScanPolyobjSpots();
  BuildVertexTips();
}

void WriteLevel(Node *root) {
  const BuildInfo &info = Settings();
  const Level &level = CurrentLevel();

  // With V1 GL vertices both node sets show the snapped tree; it is snapped
  // once, before anything is written.
  if (info.v1_gl_vertices) SnapAllSubsecs();
  // GL lumps go first because WriteNormalLumps drops the minisegs from the tree.
  if (level.make_gl_nodes) WriteGLLumps(root);
  if (level.make_normal_nodes) WriteNormalLumps(root);

  if (!info.write_gwa) {
    BuildBlockmap();
    // skip_reject only keeps a REJECT that exists: a level without one gets it built all the same.
    if (!info.skip_reject || !LookupLevelLump("REJECT")) BuildSimpleReject();
  }
}
