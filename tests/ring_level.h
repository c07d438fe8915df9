// A generator of nested-ring levels: concentric polygons, each ring's
// inside (down to the next ring) its own sector, floors stepping up toward
// the middle like a dome. Every edge line of an inner ring cuts every ring
// outside it, and the partition rules peel only a few segs off each node,
// so the node tree comes out thousands deep: the stress case of the
// partition search and of every walk over the tree.
//
//   RingShape shape;                 // the benchmark level: 124 rings of 40
//   WriteRingLevel(path, shape);     // a PWAD holding MAP01
#ifndef TARVIK_TESTS_RING_LEVEL_H
#define TARVIK_TESTS_RING_LEVEL_H

#include <cstdint>
#include <string>
#include <vector>

struct RingShape {
  int rings = 124;
  int sides = 40;
  int outer_radius = 512;
  int radius_step = 4;
  std::string level = "MAP01";
};

// The whole PWAD (header, lumps, directory) of a level of that shape:
// THINGS (a player start in the middle), LINEDEFS, SIDEDEFS, VERTEXES,
// SECTORS, in the Doom format. Ring 0, the outermost, is one-sided; each
// other ring is two-sided between its own sector (inside, on the right)
// and the sector of the ring around it.
std::vector<uint8_t> RingLevelWad(const RingShape &shape);

// Writes RingLevelWad(shape) to path; false when the file cannot be written.
bool WriteRingLevel(const std::string &path, const RingShape &shape);

#endif
