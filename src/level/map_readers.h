// Loading the map lumps of the current level into the level arrays.
#ifndef TARVIK_LEVEL_MAP_READERS_H
#define TARVIK_LEVEL_MAP_READERS_H

void ReadVertices();
void ReadSectors();
void ReadSidedefs();
void ReadLinedefs();
void ReadHexenLinedefs();

#endif
