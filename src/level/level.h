// The map of one level: its records, their counts and the kind of map.
#ifndef TARVIK_LEVEL_LEVEL_H
#define TARVIK_LEVEL_LEVEL_H

#include <string>
#include <utility>

#include "level/map_records.h"
#include "level/record_array.h"

// One level's map records, in the build of that level. Split vertices the
// node builder makes join the level's vertices: the GL ones are written
// with the map's output. What the node builder makes besides is its own
// (bsp/bsp_build.h); reporting, progress and lumps belong to the level's
// build, which hands them to what needs them.
struct Level {
  explicit Level(std::string name = {}) : name_(std::move(name)) {}
  Level(const Level &) = delete;
  Level &operator=(const Level &) = delete;

  RecordArray<Vertex> vertices{"vertex"};
  RecordArray<Linedef> linedefs{"linedef"};
  RecordArray<Sidedef> sidedefs{"sidedef"};
  RecordArray<Sector> sectors{"sector"};

  int normal_vertex_count = 0;
  int map_vertex_count = 0;  // normal vertices read from the map, before any split
  int gl_vertex_count = 0;

  int make_normal_nodes = 0;
  int make_gl_nodes = 0;
  int is_hexen = 0;
  int is_text = 0;  // a UDMF level: GL nodes only, into ZNODES
  int has_normal_nodes = 0;

  // The level's name, for messages (empty for records made in memory).
  const std::string &name() const { return name_; }

  Vertex *AllocVertex() { return vertices.Alloc(); }
  Linedef *AllocLinedef() { return linedefs.Alloc(); }
  Sidedef *AllocSidedef() { return sidedefs.Alloc(); }
  Sector *AllocSector() { return sectors.Alloc(); }

  Vertex *VertexAt(int n) const { return vertices.At(n); }
  Linedef *LinedefAt(int n) const { return linedefs.At(n); }
  Sidedef *SidedefAt(int n) const { return sidedefs.At(n); }
  Sector *SectorAt(int n) const { return sectors.At(n); }

 private:
  std::string name_;
};

#endif
