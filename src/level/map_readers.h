// Loading a level's map lumps into its record arrays. Each reader gets its
// lump (none when the level lacks it, which ends the run).
#ifndef TARVIK_LEVEL_MAP_READERS_H
#define TARVIK_LEVEL_MAP_READERS_H

#include "level/level.h"
#include "wad/wad_file.h"

void ReadVertices(Level &level, const Lump *vertexes);
void ReadSectors(Level &level, const Lump *sectors);
void ReadSidedefs(Level &level, const Lump *sidedefs);
void ReadLinedefs(Level &level, const Lump *linedefs);
void ReadHexenLinedefs(Level &level, const Lump *linedefs);

#endif
