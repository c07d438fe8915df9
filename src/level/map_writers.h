// Writers of the map lumps, in the layouts they are read in.
#ifndef TARVIK_LEVEL_MAP_WRITERS_H
#define TARVIK_LEVEL_MAP_WRITERS_H

#include "level/level.h"

void PutSectorLump(Level &level);
void PutSidedefLump(Level &level);
void PutLinedefLump(Level &level);
void PutHexenLinedefLump(Level &level);

#endif
