// Access to the lumps of the level being built.
#ifndef TARVIK_WAD_LEVEL_LUMPS_H
#define TARVIK_WAD_LEVEL_LUMPS_H

#include <cstddef>
#include <string>

#include "wad/wad_file.h"

int LevelCount();
// Makes the next level current; false (and no current level) at the end.
bool AdvanceLevel();
const std::string &GetLevelName();
// True when the current level is a UDMF level (a TEXTMAP and its lumps).
bool LevelIsText();
Lump *LookupLevelLump(const char *name);  // none when the level lacks it
bool LumpIsBlank(const Lump *lump);
Lump *NewLevelLump(const char *name);  // emptied existing lump, or a new one
Lump *NewGLLump(const char *name);     // the same among the level's GL lumps
void AddToLump(Lump *lump, const void *bytes, size_t count);

#endif
