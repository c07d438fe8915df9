// Loading a level's map lumps into its record arrays.
#ifndef TARVIK_LEVEL_MAP_READERS_H
#define TARVIK_LEVEL_MAP_READERS_H

#include "level/level.h"

void ReadVertices(Level &level);
void ReadSectors(Level &level);
void ReadSidedefs(Level &level);
void ReadLinedefs(Level &level);
void ReadHexenLinedefs(Level &level);

#endif
