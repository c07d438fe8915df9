// The map records of one level. Plain structures linked by non-owning
// pointers; every record is owned by its level array (level/level.h).
#ifndef TARVIK_LEVEL_MAP_RECORDS_H
#define TARVIK_LEVEL_MAP_RECORDS_H

#include <cstdint>

// The one tolerance of the build, in map units: line ends closer than this
// in x and in y make a line of zero length (no seg), a seg whose ends lie
// this close to a partition line lies on it, and a polyobject's spawn spot
// this close to a line counts as on it.
constexpr double LINE_TOLERANCE = 1.0 / 128.0;

struct Vertex {
  double x;
  double y;
  int index;             // number within its kind: VERTEXES, or GL_VERT when is_gl
  bool is_gl;            // created for the GL nodes only; the kind never shares bits
                         // with the number, so any count can be numbered
  int ref_count;         // linedef ends using the vertex
  Vertex *duplicate_of;  // representative at the same place, or none
  Vertex *normal_copy;   // normal vertex replacing this GL vertex in the normal nodes
};

// True when the vertex belongs to GL_VERT rather than VERTEXES.
inline bool IsGLVertex(const Vertex &v) { return v.is_gl; }

struct Sector {
  int index;
  int special_tag;  // 1 when tag lies in 900..999
  int ref_count;    // sidedefs facing the sector
  int floor_height;
  int ceiling_height;
  uint8_t floor_texture[8];
  uint8_t ceiling_texture[8];
  int light_level;
  int sector_type;
  int tag;
  int reject_group;
  Sector *group_next;
  Sector *group_prev;
};

struct Sidedef {
  Sector *sector;
  int offset_x;
  int offset_y;
  uint8_t upper_texture[8];
  uint8_t lower_texture[8];
  uint8_t middle_texture[8];
  int index;
  int ref_count;           // linedef sides using the sidedef
  Sidedef *duplicate_of;   // identical representative (-packsides), or none
  int used_by_special;     // bit 0: a linedef with a non-zero type uses it
};

struct Linedef {
  Vertex *start_vertex;
  Vertex *end_vertex;
  Sidedef *right_side;
  Sidedef *left_side;
  int is_two_sided;
  int keep_whole;      // splitting it costs extra in the partition search
  int is_zero_length;  // ends closer than 1/128 in x and in y
  int flags;
  int line_type;
  int tag;
  int hexen_args[5];
  int index;
};

#endif
