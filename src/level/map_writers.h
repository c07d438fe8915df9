// The bytes of the map lumps, in the layouts they are read in. Each warns
// when its count passes the vanilla limit.
#ifndef TARVIK_LEVEL_MAP_WRITERS_H
#define TARVIK_LEVEL_MAP_WRITERS_H

#include <cstdint>
#include <vector>

#include "base/report.h"
#include "level/level.h"

std::vector<uint8_t> SectorLump(const Level &level, Report &report);
std::vector<uint8_t> SidedefLump(const Level &level, Report &report);
std::vector<uint8_t> LinedefLump(const Level &level, Report &report);
std::vector<uint8_t> HexenLinedefLump(const Level &level, Report &report);

#endif
