// A UDMF level's records, read from its TEXTMAP with the text's own
// numbering: nothing is pruned or merged, so every number the nodes name is
// the number the text gives.
#ifndef TARVIK_LEVEL_TEXT_LEVEL_H
#define TARVIK_LEVEL_TEXT_LEVEL_H

#include "base/report.h"
#include "level/level.h"
#include "wad/wad_file.h"

struct TextLevel;

// Reads the level's TEXTMAP (none: the run ends) into the level arrays; a
// broken text ends the run with "TEXTMAP of <level>, line <n>: <what is
// wrong>".
void ReadTextLevel(Level &level, const Lump *textmap, Report &report);

// Fills the level arrays from a read text (vertices, sectors, sidedefs,
// linedefs) and claims the sectors of polyobject spawn spots.
void LoadTextRecords(Level &level, const TextLevel &text, Report &report);

#endif
