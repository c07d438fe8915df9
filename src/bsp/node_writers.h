// Writers of the vertex, seg, subsector and node lumps, normal and GL.
#ifndef TARVIK_BSP_NODE_WRITERS_H
#define TARVIK_BSP_NODE_WRITERS_H

#include "bsp/records.h"

constexpr int ChildIsSubsector = 0x8000;

void PutVertices(const char *lump_name, bool gl);
void PutV2Vertices();
void PutSegs();
void PutGLSegs();
void PutSubsecLump(const char *lump_name, bool gl);
void PutNodes(const char *lump_name, bool gl, Node *root);

#endif
