// GL nodes version 5: the GL lumps with 32-bit numbers, for levels whose
// counts the version 2 fields cannot hold.
#ifndef TARVIK_BSP_GL_V5_WRITERS_H
#define TARVIK_BSP_GL_V5_WRITERS_H

#include "bsp/bsp_build.h"

#include <cstdint>
#include <vector>

#include "bsp/bsp_records.h"

// Bit 31 of a version 5 GL_SEGS vertex number marks a GL vertex.
constexpr uint32_t V5GLVertexBit = 0x80000000u;

// The bytes of GL_SEGS, GL_SSECT and GL_NODES in version 5 (its GL_VERT is
// FixedGLVertexLump's).
std::vector<uint8_t> V5GLSegLump(BspBuild &bsp);
std::vector<uint8_t> V5GLSubsectorLump(BspBuild &bsp);
std::vector<uint8_t> V5GLNodeLump(BspBuild &bsp, const std::vector<Node *> &order);

#endif
