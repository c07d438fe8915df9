// The simple REJECT table: sectors that no chain of two-sided linedefs
// connects cannot see each other.
#ifndef TARVIK_REJECT_REJECT_H
#define TARVIK_REJECT_REJECT_H

#include "base/progress.h"
#include "base/report.h"
#include "level/level.h"

#include <cstdint>
#include <vector>

// The level's simple REJECT lump.
std::vector<uint8_t> BuildSimpleReject(Level &level, Report &report, Progress &progress);
void MergeSectorGroups(Level &level);

// The table for the current grouping of the level's sectors: one bit per
// ordered pair, set when the two lie in different groups.
std::vector<uint8_t> SimpleRejectTable(Level &level);

#endif
