// What a sound tree gives an engine, checked on the decoded node lumps
// against the map, with code of its own:
//   - every subsector's real segs face one sector (a subsector takes its
//     sector from its first seg, so a mixed one reports the wrong floor);
//   - in GL nodes, every subsector is a closed convex loop: segs in order,
//     each ending where the next begins, none of length zero, no two along
//     the same edge; or a wall alone with a seg back along it (a loop of no
//     area, where a lone wall stands in the void).
// Partners are checked by CheckNodeReferences (node_output_reader.h).
#ifndef TARVIK_TESTS_TREE_SOUNDNESS_H
#define TARVIK_TESTS_TREE_SOUNDNESS_H

#include <string>
#include <vector>

#include "node_output_reader.h"
#include "node_point_check.h"

struct SoundnessFigures {
  int subsectors = 0;
  int mixed_sectors = 0;  // real segs facing more than one sector
  int not_closed = 0;     // GL only: a seg's end is not the next seg's start
  int not_convex = 0;     // GL only: a corner lies outside an edge
  int zero_length = 0;    // GL only
  int same_edge = 0;      // GL only: two segs along the same stretch
  std::vector<std::string> faults;  // one line each, the first few
};

// `gl` adds the loop checks. The sector of a seg is that of its linedef's
// side; segs of linedefs the map does not have count as faults.
SoundnessFigures CheckTreeSoundness(const NodeModel &model, const MapGeometry &map, bool gl);

#endif
