// Writers of the classic vertex, seg, subsector and node lumps, normal and
// GL (version 1 and 2).
#ifndef TARVIK_BSP_NODE_WRITERS_H
#define TARVIK_BSP_NODE_WRITERS_H

#include "bsp/bsp_build.h"

#include <cstdint>
#include <vector>

#include "bsp/bsp_records.h"

// Bit 15 of a classic child number marks a subsector.
constexpr int ChildIsSubsector = 0x8000;
// Bit 15 of a classic GL_SEGS vertex number marks a GL vertex.
constexpr int ClassicGLVertexBit = 0x8000;

// Each returns the bytes of its lump, which the level's build stores under
// the lump's name; gl picks the GL lump's warning words.

// The vertices of one kind as whole numbers (VERTEXES, or GL_VERT version
// 1). With first_count >= 0 only the first that many normal vertices (the
// map's own) are written.
std::vector<uint8_t> VertexLump(BspBuild &bsp, bool gl, int first_count = -1);
// GL_VERT in 16.16 fixed point behind the given four-byte magic.
std::vector<uint8_t> FixedGLVertexLump(BspBuild &bsp, const char *magic);
std::vector<uint8_t> SegLump(BspBuild &bsp);    // SEGS
std::vector<uint8_t> GLSegLump(BspBuild &bsp);  // GL_SEGS, versions 1 and 2
std::vector<uint8_t> SubsectorLump(BspBuild &bsp, bool gl);  // SSECTORS or GL_SSECT
// NODES or GL_NODES, the nodes in the order NumberNodes gives.
std::vector<uint8_t> NodeLump(BspBuild &bsp, bool gl, const std::vector<Node *> &order);

// Warns when a count passes the limit of the vanilla engines.
void WarnVanillaOverflow(BspBuild &bsp, const char *what, int count);

#endif
