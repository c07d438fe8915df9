// The simple REJECT table: sectors that no chain of two-sided linedefs
// connects cannot see each other.
#ifndef TARVIK_REJECT_REJECT_H
#define TARVIK_REJECT_REJECT_H

#include "level/level.h"

#include <cstdint>
#include <vector>

void BuildSimpleReject(Level &level);
void MergeSectorGroups(Level &level);

// The table for the current grouping of the level's sectors: one bit per
// ordered pair, set when the two lie in different groups.
std::vector<uint8_t> SimpleRejectTable(Level &level);

#endif
