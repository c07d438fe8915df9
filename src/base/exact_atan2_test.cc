#include "base/exact_atan2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "correct_rounding.h"
#include "base/fixed_point_atan2.h"
#include "split_mix.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = 0x1.921fb54442d18p+1;  // π rounded to nearest
constexpr double kHalfPi = 0x1.921fb54442d18p+0;

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(ExactAtan2, ZerosInfinitiesAndAxesAsInC) {
  const double values[] = {0.0, -0.0, 1.0, -1.0, 3e-320, -2.5e300, kInf, -kInf};
  for (double y : values)
    for (double x : values)
      EXPECT_TRUE(SameBits(ExactAtan2(y, x), std::atan2(y, x)))
          << "atan2(" << y << ", " << x << ") = " << ExactAtan2(y, x);
  EXPECT_TRUE(std::isnan(ExactAtan2(NAN, 1)));
  EXPECT_TRUE(std::isnan(ExactAtan2(1, NAN)));
}

// A pair of map deltas: whole units, 16.16 fixed-point fractions, or (one
// in four) doubles of any scale and precision.
struct Deltas {
  double y, x;
};
Deltas RandomDeltas(SplitMix &random, int kind) {
  auto whole = [&] { return static_cast<double>(random.Between(-65536, 65536)); };
  auto fraction = [&] { return static_cast<double>(random.Between(-65536 * 65536LL, 65536 * 65536LL)) / 65536; };
  auto any = [&] {
    double v = std::ldexp(static_cast<double>(random.Next() >> 11), static_cast<int>(random.Between(-120, 20)));
    return random.Next() & 1 ? -v : v;
  };
  switch (kind % 4) {
    case 0: return {whole(), whole()};
    case 1: return {fraction(), fraction()};
    case 2: return {whole(), fraction()};
    default: return {any(), any()};
  }
}

// Every result is the double nearest to the true angle. Where the C
// library's atan2 gives another double, the quadruple-precision referee
// decides, and it must side with ours; every 16th pair is refereed anyway.
TEST(ExactAtan2, CorrectlyRoundedOnMillionsOfRandomDeltas) {
  SplitMix random(20261213);
  int library_differs = 0;
  int refereed = 0;
  for (int i = 0; i < 3000000; i++) {
    Deltas d = RandomDeltas(random, i);
    double ours = ExactAtan2(d.y, d.x);
    double library = std::atan2(d.y, d.x);
    if (ours == library && i % 16 != 0) continue;
    library_differs += ours != library;
    refereed++;
    std::optional<double> correct = CorrectlyRoundedAtan2(d.y, d.x);
    ASSERT_TRUE(correct.has_value()) << "too close to call: " << std::hexfloat << d.y << ", " << d.x;
    ASSERT_TRUE(SameBits(ours, *correct))
        << std::hexfloat << "atan2(" << d.y << ", " << d.x << "): ours " << ours << ", correct "
        << *correct << ", C library " << library;
  }
  std::printf("%d of 3000000 pairs refereed; the C library was not correctly rounded on %d\n",
              refereed, library_differs);
}

// The rounding trusts the double-double value to kDoubleDoubleAtan2Error;
// its real error must stay far inside that, or a true value on the other
// side of a midpoint could slip through unsettled.
TEST(DoubleDoubleAtan2, ErrorFarInsideWhatTheRoundingTrusts) {
  SplitMix random(99);
  __float128 worst = 0;
  for (int i = 0; i < 400000; i++) {
    Deltas d = RandomDeltas(random, i);
    if (d.x == 0 || d.y == 0) continue;
    DoubleDouble value = DoubleDoubleAtan2(d.y, d.x);
    __float128 exact = atan2q(static_cast<__float128>(d.y), static_cast<__float128>(d.x));
    __float128 error = fabsq((static_cast<__float128>(value.hi) + value.lo - exact) / exact);
    if (error > worst) worst = error;
  }
  std::printf("largest relative error of the double-double atan2: %g\n", static_cast<double>(worst));
  EXPECT_LT(static_cast<double>(worst), kDoubleDoubleAtan2Error / 256);
}

// The slow path on its own, from the C library's result as candidate (and
// from one two ulps off), agrees with the fast path wherever that decided.
TEST(FixedPointAtan2, AgreesWithTheDoubleDoublePath) {
  SplitMix random(7);
  for (int i = 0; i < 4000; i++) {
    Deltas d = RandomDeltas(random, i);
    if (d.x == 0 || d.y == 0) continue;
    double fast = ExactAtan2(d.y, d.x);
    double library = std::atan2(d.y, d.x);
    EXPECT_TRUE(SameBits(FixedPointAtan2(d.y, d.x, library), fast))
        << std::hexfloat << d.y << ", " << d.x;
    double off = std::nextafter(std::nextafter(library, kInf), kInf);
    EXPECT_TRUE(SameBits(FixedPointAtan2(d.y, d.x, off), fast)) << std::hexfloat << d.y << ", " << d.x;
  }
}

// Angles within 2^-900 of an axis leave the double-double range; the exact
// path settles them, down to the subnormal numbers.
TEST(ExactAtan2, AnglesAlongTheAxes) {
  const double min_subnormal = 0x1p-1074;
  struct Case {
    double y, x, expected;
  } cases[] = {
      {1e-300, 1, 1e-300},  // atan(t) is t less a far smaller t³/3
      {-1e-300, 1, -1e-300},
      {1, 1e-300, kHalfPi},
      {1e-300, -1, kPi},
      {-1e-300, -1, -kPi},
      {0x1p-1000, 0x1p+900, 0},  // far below the least subnormal
      // The slope 1.5 × 2^-1074 is exactly halfway between the two least
      // subnormals; the angle is a little less, so it rounds down.
      {3 * min_subnormal, 2, min_subnormal},
      // The slope is half the least subnormal; the angle is below it.
      {min_subnormal, 2, 0},
      {1e300, 1e-300, kHalfPi},
      {1.5e308, 1.7e308, std::atan2(1.5e308, 1.7e308)},
  };
  for (const Case &c : cases)
    EXPECT_TRUE(SameBits(ExactAtan2(c.y, c.x), c.expected))
        << std::hexfloat << "atan2(" << c.y << ", " << c.x << ") = " << ExactAtan2(c.y, c.x)
        << ", expected " << c.expected;
}

}  // namespace
