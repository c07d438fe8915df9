// The records of one level being built: arrays, counters and flags.
#ifndef TARVIK_LEVEL_LEVEL_H
#define TARVIK_LEVEL_LEVEL_H

#include <string>

#include "base/progress.h"
#include "base/report.h"
#include "level/map_records.h"
#include "level/record_array.h"
#include "level/records.h"
#include "wad/level_lumps.h"

// One level's records, in the build of that level. The level's texts go to
// `report`, its ticks and steps to `progress`; `lumps` are its lumps in the
// WAD (none for records made in memory).
struct Level {
  Level(Report &report, Progress &progress, LevelLumps *lumps = nullptr)
      : report(report), progress(progress), lumps(lumps) {}
  Level(const Level &) = delete;
  Level &operator=(const Level &) = delete;

  Report &report;
  Progress &progress;
  LevelLumps *lumps;

  RecordArray<Vertex> vertices{"vertex"};
  RecordArray<Linedef> linedefs{"linedef"};
  RecordArray<Sidedef> sidedefs{"sidedef"};
  RecordArray<Sector> sectors{"sector"};
  RecordArray<Seg> segs{"seg"};
  RecordArray<Subsector> subsectors{"subsector"};
  RecordArray<Node> nodes{"node"};
  RecordArray<VertexTip> vertex_tips{"vertex tip"};

  int normal_vertex_count = 0;
  int map_vertex_count = 0;  // normal vertices read from the map, before any split
  int gl_vertex_count = 0;
  int next_seg_index = 0;
  int next_node_index = 0;

  int make_normal_nodes = 0;
  int make_gl_nodes = 0;
  int is_hexen = 0;
  int is_text = 0;  // a UDMF level: GL nodes only, into ZNODES
  int has_normal_nodes = 0;

  // The level's name, for messages.
  const std::string &name() const;

  Vertex *AllocVertex() { return vertices.Alloc(); }
  Linedef *AllocLinedef() { return linedefs.Alloc(); }
  Sidedef *AllocSidedef() { return sidedefs.Alloc(); }
  Sector *AllocSector() { return sectors.Alloc(); }
  Seg *AllocSeg() { return segs.Alloc(); }
  Subsector *AllocSubsector() { return subsectors.Alloc(); }
  Node *AllocNode() { return nodes.Alloc(); }
  VertexTip *AllocVertexTip() { return vertex_tips.Alloc(); }

  Vertex *VertexAt(int n) const { return vertices.At(n); }
  Linedef *LinedefAt(int n) const { return linedefs.At(n); }
  Sidedef *SidedefAt(int n) const { return sidedefs.At(n); }
  Sector *SectorAt(int n) const { return sectors.At(n); }
  Seg *SegAt(int n) const { return segs.At(n); }
  Subsector *SubsectorAt(int n) const { return subsectors.At(n); }
};

#endif
