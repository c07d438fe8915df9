// atan2 decided with integers of any size: slow, but it settles the rounding
// of the few arguments whose double-double value lies too close to the
// midpoint between two doubles.
#ifndef TARVIK_BASE_FIXED_POINT_ATAN2_H
#define TARVIK_BASE_FIXED_POINT_ATAN2_H

// The correctly rounded atan2(y, x) for finite y and x, neither of them zero,
// given a candidate within a few ulps of the result.
double FixedPointAtan2(double y, double x, double candidate);

#endif
