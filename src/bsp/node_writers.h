// Writers of the vertex, seg, subsector and node lumps, normal and GL.
#ifndef TARVIK_BSP_NODE_WRITERS_H
#define TARVIK_BSP_NODE_WRITERS_H

#include "bsp/records.h"

struct Lump;

constexpr int ChildIsSubsector = 0x8000;

void PutVertices(const char *lump_name, bool gl);
void PutV2Vertices();
void PutSegs();
void PutGLSegs();
void PutSubsecLump(const char *lump_name, bool gl);
void PutNodes(const char *lump_name, bool gl, Node *root);

// Numbers and writes a node after its subtrees, right subtree first.
void PutNodeRecord(Node *node, Lump *lump);
// Order of the seg writers: by output number; an unnumbered seg is fatal.
int CompareSegIndices(Seg *const &a, Seg *const &b);

#endif
