// Writers of the map lumps, in the layouts they are read in.
#ifndef TARVIK_LEVEL_MAP_WRITERS_H
#define TARVIK_LEVEL_MAP_WRITERS_H

void PutSectorLump();
void PutSidedefLump();
void PutLinedefLump();
void PutHexenLinedefLump();

#endif
