// The project's own atan2, correctly rounded: the double nearest to the true
// angle, for every argument. The C library's atan2 need not be correctly
// rounded and differs between libraries, which would change the output
// bytes from machine to machine; this one uses only + − × ÷ and gives the
// same bits everywhere.
#ifndef TARVIK_BASE_EXACT_ATAN2_H
#define TARVIK_BASE_EXACT_ATAN2_H

#include "base/double_double.h"

// The angle of (x, y) in radians, −π to π, with the C library's treatment of
// zeros, infinities and NaN.
double ExactAtan2(double y, double x);

// The step before rounding: atan2(y, x) as a double-double, for finite,
// nonzero y and x whose smaller magnitude is at least 2^-900 of the larger.
// Its steps lose a few units of 2^-106; the rounding trusts it only to
// kDoubleDoubleAtan2Error of itself and settles anything closer to a
// midpoint between two doubles exactly.
DoubleDouble DoubleDoubleAtan2(double y, double x);
constexpr double kDoubleDoubleAtan2Error = 0x1p-90;

#endif
