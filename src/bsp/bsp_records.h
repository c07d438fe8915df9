// The node builder's records (segs, seg blocks, cuts along a partition,
// vertex tips, subsectors and nodes) and the geometric conventions they
// share.
// Coordinates are doubles, x east and y north; angles are degrees from 0
// (east) counterclockwise, 0 <= angle < 360; a seg's sector lies on its
// right.
#ifndef TARVIK_BSP_BSP_RECORDS_H
#define TARVIK_BSP_BSP_RECORDS_H

#include "level/bbox.h"
#include "level/map_records.h"

struct SegBlock;


// Output number of a seg taken out of every subsector.
constexpr int RemovedSeg = 0x1000000;

// The fields are grouped by the walks that read them, each group within one
// cache line of an aligned record: listing a node's segs reads the first
// line, dividing them the first two.
// The line a real seg divides a node by when it is the partition (its
// linedef's own line, the seg's way), worked out once per linedef side: the
// search reads it for every candidate of every node.
struct DividingLine {
  // A point of the line (the linedef's start, seen from the seg's side) and
  // its direction exactly as written, before a long line is halved.
  double start_x, start_y, delta_x, delta_y;
  double p_length, along_offset, cross_offset;
  // The delta is 30000 or more long: the node writers write half of it,
  // which is exact unless the direction had to change.
  bool long_partition;
  // Fitting the line to the lumps moved it off its linedef's far end: the
  // line through both ends has no form the 16-bit fields can hold.
  bool moved;
  // Some end of the linedef is off whole numbers (only text maps have such
  // vertices): only the fractional node forms hold the line exactly.
  bool fractional;
  // The first linedef side whose line has exactly these deltas and cross
  // offset, up to a power of two and the sign (a number into dividing_lines);
  // -1 where nothing is known. Candidates with one such line score alike.
  int same_line = -1;
};

struct alignas(64) Seg {
  Seg *next_seg;
  Linedef *linedef;         // none for a miniseg
  Linedef *origin_linedef;  // the linedef whose line the seg lies on
  SegBlock *owner_block;
  // The partition search's kept tallies this seg belongs to (0 none), and
  // its own place in their table (0 none yet).
  int tally_set;
  int tally_slot;
  // Cached line values, kept current by RecalcSeg.
  double start_x, start_y;
  double end_x;
  double end_y;
  double delta_x, delta_y;
  double p_length;
  double angle;
  double along_offset;
  double cross_offset;
  // Its ends have changed since it was last filed in a seg block, so the
  // block it sits in need not be the one its ends lead to. RecalcSeg sets
  // it, filing clears it.
  bool moved_since_filed;
  Vertex *start_vertex;
  Vertex *end_vertex;
  Sector *sector;    // sector on the right, may be none
  int side;          // 0 right side of the linedef, 1 left side
  Seg *twin;
  int out_index;     // -1 until numbered; RemovedSeg when dropped
  int collapsed;
  const DividingLine *dividing;  // of its linedef side; none for minisegs
};

struct VertexTip {
  VertexTip *next_tip;
  VertexTip *prev_tip;
  double angle;
  Sector *left_sector;
  Sector *right_sector;
};

struct SegBlock {
  SegBlock *parent;
  int x1, y1, x2, y2;
  SegBlock *children[2];  // [0] lower half, [1] upper half; [0] links the pool
  int real_count;
  int mini_count;
  Seg *seg_list;
};

struct Intersection {
  Intersection *next_cut;
  Intersection *prev_cut;
  Vertex *vertex;
  double distance_along;
  int opens_back;
  Sector *back_right;
  Sector *back_left;
  int opens_ahead;
  Sector *ahead_left;
  Sector *ahead_right;
};

struct Subsector {
  Seg *seg_list;
  int seg_total;
  int out_index;
  double middle_x;
  double middle_y;
};

struct Node;

struct NodeChild {
  Node *child_node;
  Subsector *child_subsector;
  BBox bounds;
};

struct Node {
  int x, y;
  int dx, dy;
  NodeChild right;
  NodeChild left;
  int out_index;
  int long_partition;
  // The partition exactly, for the forms that keep fractions, and whether
  // the map line it lies on has an end off whole numbers (only text maps
  // have such vertices).
  double line_x = 0, line_y = 0;
  double line_dx = 0, line_dy = 0;
  bool on_fractional_line = false;
};

#endif
