// The extended normal nodes: "XNOD" (or zlib-compressed "ZNOD") in NODES,
// with SEGS and SSECTORS left empty. Every number is 32 bits wide, so any
// count fits, and split vertices keep 16.16 precision.
#ifndef TARVIK_BSP_XNOD_WRITER_H
#define TARVIK_BSP_XNOD_WRITER_H

#include "bsp/bsp_build.h"

#include <cstdint>
#include <vector>

#include "bsp/bsp_records.h"

// The NODES body behind the magic: the normal vertices numbered from
// map_vertices on, the subsectors' seg counts, the segs and the nodes.
std::vector<uint8_t> XnodBody(BspBuild &bsp, const std::vector<Node *> &order, int map_vertices);

// The bytes of NODES: XNOD, or ZNOD when compress (SEGS and SSECTORS stay
// empty beside it).
std::vector<uint8_t> XnodLump(BspBuild &bsp, const std::vector<Node *> &order, int map_vertices,
                              bool compress);

#endif
