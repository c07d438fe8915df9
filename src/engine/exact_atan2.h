// The project's own atan2, correctly rounded: the double nearest to the true
// angle, for every argument. The C library's atan2 need not be correctly
// rounded and differs between libraries, which would change the output
// bytes from machine to machine; this one uses only + − × ÷ and gives the
// same bits everywhere.
#ifndef TARVIK_ENGINE_EXACT_ATAN2_H
#define TARVIK_ENGINE_EXACT_ATAN2_H

// The angle of (x, y) in radians, −π to π, with the C library's treatment of
// zeros, infinities and NaN.
double ExactAtan2(double y, double x);

#endif
