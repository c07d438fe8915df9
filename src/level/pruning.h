// Level analysis and pruning: merging duplicates, dropping what is unused.
#ifndef TARVIK_LEVEL_PRUNING_H
#define TARVIK_LEVEL_PRUNING_H

void LinkDuplicateVertices();
void LinkDuplicateSidedefs();
void CompactLinedefs();
void CompactVertices();
void CompactSidedefs();
void CompactSectors();

int CompareVertexPlaces(int a, int b);
int CompareSidedefContents(int a, int b);

#endif
