// GL nodes version 5: the GL lumps with 32-bit numbers, for levels whose
// counts the version 2 fields cannot hold.
#ifndef TARVIK_BSP_GL_V5_WRITERS_H
#define TARVIK_BSP_GL_V5_WRITERS_H

#include "bsp/bsp_build.h"

#include <cstdint>
#include <vector>

#include "level/records.h"

// Bit 31 of a version 5 GL_SEGS vertex number marks a GL vertex.
constexpr uint32_t V5GLVertexBit = 0x80000000u;

// GL_VERT, GL_SEGS, GL_SSECT and GL_NODES in version 5.
void PutV5GLSegs(BspBuild &bsp);
void PutV5GLSubsectors(BspBuild &bsp);
void PutV5GLNodes(BspBuild &bsp, const std::vector<Node *> &order);

#endif
