// Level analysis and pruning: merging duplicates, dropping what is unused.
#ifndef TARVIK_LEVEL_PRUNING_H
#define TARVIK_LEVEL_PRUNING_H

#include "base/progress.h"
#include "base/report.h"
#include "level/level.h"

// The passes in the order they depend on each other: links first, then the
// references move in CompactLinedefs, so that every duplicate reaches a
// count of 0 before the records are compacted.
void PruneLevel(Level &level, Report &report, Progress &progress, bool pack_sides,
                bool keep_unused_sectors);

// Parts of PruneLevel that the unit tests also take on their own: dropping
// unreferenced vertices, and the -packsides order of sidedefs (0 when they
// are the same).
void CompactVertices(Level &level, Report &report, Progress &progress);
int CompareSidedefContents(Level &level, int a, int b);

#endif
