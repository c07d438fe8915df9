// The per-level load and save sequence around the BSP build.
#ifndef TARVIK_BUILD_LEVEL_SEQUENCE_H
#define TARVIK_BUILD_LEVEL_SEQUENCE_H

struct Node;

bool NormalNodesPresent();
void ReadLevel();
void WriteLevel(Node *root);

#endif
