// Passes over the finished tree: clockwise order and numbering, round-off
// to whole-number vertices, miniseg removal, tree height.
#ifndef TARVIK_BSP_TREE_FINISHING_H
#define TARVIK_BSP_TREE_FINISHING_H

#include "level/records.h"

void OrderAllSubsectors();
void CheckSubsectorSectors(Subsector *subsector);
void SnapAllSubsecs();
void DropMinisegs();
int TreeHeight(const Node *node);

#endif
