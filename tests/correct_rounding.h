// A referee for atan2 results: the double nearest to the true angle, found
// with 113-bit quadruple precision. Used by the tests only.
#ifndef TARVIK_TESTS_CORRECT_ROUNDING_H
#define TARVIK_TESTS_CORRECT_ROUNDING_H

#include <quadmath.h>

#include <cmath>
#include <optional>

// The correctly rounded atan2(y, x), or nothing when the quadruple-precision
// value lies too near a midpoint between two doubles to tell (its own error
// is a few units of 2^-112; the margin allows 2^-105).
inline std::optional<double> CorrectlyRoundedAtan2(double y, double x) {
  __float128 exact = atan2q(static_cast<__float128>(y), static_cast<__float128>(x));
  double nearest = static_cast<double>(exact);
  if (nearest == 0) return nearest;
  double other = exact > nearest ? std::nextafter(nearest, INFINITY) : std::nextafter(nearest, -INFINITY);
  __float128 midpoint = (static_cast<__float128>(nearest) + other) / 2;
  __float128 gap = fabsq(exact - midpoint);
  if (gap <= fabsq(exact) * static_cast<__float128>(0x1p-105)) return std::nullopt;
  return nearest;
}

#endif
