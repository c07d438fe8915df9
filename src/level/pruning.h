// Level analysis and pruning: merging duplicates, dropping what is unused.
#ifndef TARVIK_LEVEL_PRUNING_H
#define TARVIK_LEVEL_PRUNING_H

void LinkDuplicateVertices();
void LinkDuplicateSidedefs();
void CompactLinedefs();
void CompactVertices();
void CompactSidedefs();
void CompactSectors();

// The passes in the order they depend on each other: links first, then the
// references move in CompactLinedefs, so that every duplicate reaches a
// count of 0 before the records are compacted.
void PruneLevel(bool pack_sides, bool keep_unused_sectors);

int CompareVertexPlaces(int a, int b);
int CompareSidedefContents(int a, int b);

#endif
