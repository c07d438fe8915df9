// Writers of the classic vertex, seg, subsector and node lumps, normal and
// GL (version 1 and 2).
#ifndef TARVIK_BSP_NODE_WRITERS_H
#define TARVIK_BSP_NODE_WRITERS_H

#include "bsp/bsp_build.h"

#include <vector>

#include "level/records.h"

// Bit 15 of a classic child number marks a subsector.
constexpr int ChildIsSubsector = 0x8000;
// Bit 15 of a classic GL_SEGS vertex number marks a GL vertex.
constexpr int ClassicGLVertexBit = 0x8000;

// Writes the vertices of one kind as whole numbers. With first_count >= 0
// only the first that many normal vertices (the map's own) are written.
void PutVertices(BspBuild &bsp, const char *lump_name, bool gl, int first_count = -1);
// GL_VERT in 16.16 fixed point behind the given four-byte magic.
void PutFixedGLVertices(BspBuild &bsp, const char *magic);
void PutSegs(BspBuild &bsp);
void PutGLSegs(BspBuild &bsp);
void PutSubsecLump(BspBuild &bsp, const char *lump_name, bool gl);
// Writes the nodes in the order NumberNodes gives.
void PutNodes(BspBuild &bsp, const char *lump_name, bool gl, const std::vector<Node *> &order);

// Warns when a count passes the limit of the vanilla engines.
void WarnVanillaOverflow(BspBuild &bsp, const char *what, int count);

#endif
