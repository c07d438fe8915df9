// The table from which the project's atan2 starts: the arctangents of the
// 257 evenly spaced slopes k / 256 between 0 and 1.
#ifndef TARVIK_BASE_ATAN_TABLE_H
#define TARVIK_BASE_ATAN_TABLE_H

#include "base/double_double.h"

constexpr int kAtanSteps = 256;
extern const DoubleDouble kAtanOfSteps[kAtanSteps + 1];

#endif
