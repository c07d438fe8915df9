// The one level being built: its record arrays, counters and flags.
#ifndef TARVIK_LEVEL_LEVEL_H
#define TARVIK_LEVEL_LEVEL_H

#include "level/records.h"
#include "level/map_records.h"
#include "level/record_array.h"

struct Level {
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
};

Level &CurrentLevel();

inline Vertex *AllocVertex() { return CurrentLevel().vertices.Alloc(); }
inline Linedef *AllocLinedef() { return CurrentLevel().linedefs.Alloc(); }
inline Sidedef *AllocSidedef() { return CurrentLevel().sidedefs.Alloc(); }
inline Sector *AllocSector() { return CurrentLevel().sectors.Alloc(); }
inline Seg *AllocSeg() { return CurrentLevel().segs.Alloc(); }
inline Subsector *AllocSubsector() { return CurrentLevel().subsectors.Alloc(); }
inline Node *AllocNode() { return CurrentLevel().nodes.Alloc(); }
inline VertexTip *AllocVertexTip() { return CurrentLevel().vertex_tips.Alloc(); }

inline Vertex *VertexAt(int n) { return CurrentLevel().vertices.At(n); }
inline Linedef *LinedefAt(int n) { return CurrentLevel().linedefs.At(n); }
inline Sidedef *SidedefAt(int n) { return CurrentLevel().sidedefs.At(n); }
inline Sector *SectorAt(int n) { return CurrentLevel().sectors.At(n); }
inline Seg *SegAt(int n) { return CurrentLevel().segs.At(n); }
inline Subsector *SubsectorAt(int n) { return CurrentLevel().subsectors.At(n); }
inline Node *NodeAt(int n) { return CurrentLevel().nodes.At(n); }

// Frees every record of the current level and empties the arrays. The
// counters and flags are set again when the next level is read.
void ReleaseLevel();

#endif
