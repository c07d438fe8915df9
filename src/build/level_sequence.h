// Reading one level's map lumps before its node build, and writing its
// lumps after it.
#ifndef TARVIK_BUILD_LEVEL_SEQUENCE_H
#define TARVIK_BUILD_LEVEL_SEQUENCE_H

#include "blockmap/blockmap.h"
#include "bsp/bsp_build.h"
#include "build/tarvik.h"
#include "level/level.h"

// True when the level holds NODES and non-blank SEGS and SSECTORS.
bool NormalNodesPresent(const Level &level);

// Reads the level's records (bsp.level) and prepares them for the build.
void ReadLevel(const BuildInfo &info, BspBuild &bsp);

// Writes every lump of the built level; root is the tree's root node (none
// for a level of one subsector).
void WriteLevel(const BuildInfo &info, BspBuild &bsp, BlockGrid &grid, Node *root);

#endif
