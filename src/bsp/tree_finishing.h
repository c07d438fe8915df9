// Passes over the finished tree: clockwise order and numbering, round-off
// to whole-number vertices, miniseg removal, tree height.
#ifndef TARVIK_BSP_TREE_FINISHING_H
#define TARVIK_BSP_TREE_FINISHING_H

#include "bsp/bsp_build.h"
#include "bsp/bsp_records.h"

void OrderAllSubsectors(BspBuild &bsp);
void CheckSubsectorSectors(BspBuild &bsp, Subsector *subsector);
void SnapAllSubsecs(BspBuild &bsp);
void DropMinisegs(BspBuild &bsp);
int TreeHeight(const Node *node);

#endif
