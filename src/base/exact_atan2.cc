#include "base/exact_atan2.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "base/atan_table.h"
#include "base/double_double.h"
#include "base/fixed_point_atan2.h"

using namespace double_double;

namespace {

constexpr DoubleDouble kPi = {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53};
constexpr DoubleDouble kHalfPi = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
constexpr double kRoundedPi = 0x1.921fb54442d18p+1;
constexpr double kRoundedHalfPi = 0x1.921fb54442d18p+0;
constexpr double kRoundedQuarterPi = 0x1.921fb54442d18p-1;
constexpr double kRoundedThreeQuarterPi = 0x1.2d97c7f3321d2p+1;

// 1/3 and 1/5 as double-doubles; the later series coefficients 1/(2j+1)
// matter little enough to be plain doubles.
constexpr DoubleDouble kThird = {0x1.5555555555555p-2, 0x1.5555555555555p-56};
constexpr DoubleDouble kFifth = {0x1.999999999999ap-3, -0x1.999999999999ap-57};
constexpr double kSeventh = 1.0 / 7, kNinth = 1.0 / 9, kEleventh = 1.0 / 11, kThirteenth = 1.0 / 13;

// atan(u) for |u| <= 1/512 + a little: u − u³/3 + u⁵/5 − ... to u¹³, whose
// next term is below 2^-125 of u. The higher terms are so small beside u
// that they need only the precision of a double.
DoubleDouble AtanSmall(DoubleDouble u) {
  DoubleDouble z = Mul(u, u);
  double tail = kSeventh - z.hi * (kNinth - z.hi * (kEleventh - z.hi * kThirteenth));
  DoubleDouble p = Sub(kFifth, Mul(z, tail));
  p = Sub(kThird, Mul(z, p));
  return Sub(u, Mul(Mul(u, z), p));
}

// a / b to about 2^-104: the rounded quotient, then the quotient of what it
// leaves over.
DoubleDouble Divide(DoubleDouble a, DoubleDouble b) {
  double q1 = a.hi / b.hi;
  DoubleDouble p = TwoProd(q1, b.hi);
  double r = (((a.hi - p.hi) - p.lo) + a.lo) - q1 * b.lo;
  return QuickTwoSum(q1, r / b.hi);
}

// atan(n / d) for 0 < n <= d, both scaled so that the steps below neither
// overflow nor lose bits to underflow.
DoubleDouble AtanOfRatio(double n, double d) {
  // t = n / d: the rounded quotient q and the quotient of its exact
  // remainder.
  double q = n / d;
  DoubleDouble qd = TwoProd(q, d);
  double t_lo = ((n - qd.hi) - qd.lo) / d;
  // atan(t) = atan(c) + atan((t − c) / (1 + t c)) with c = k / 256 nearest t.
  // q − c is exact and either 0 or at least an ulp of q, so it leads t_lo.
  int k = static_cast<int>(q * kAtanSteps + 0.5);
  double c = static_cast<double>(k) / kAtanSteps;
  DoubleDouble num = QuickTwoSum(q - c, t_lo);
  DoubleDouble qc = TwoProd(q, c);  // exact: c has at most 9 bits
  DoubleDouble one_plus = TwoSum(1, qc.hi);
  DoubleDouble den = QuickTwoSum(one_plus.hi, one_plus.lo + (qc.lo + t_lo * c));
  return Add(kAtanOfSteps[k], AtanSmall(Divide(num, den)));
}

double Step(double v, int64_t by) {
  return std::bit_cast<double>(std::bit_cast<int64_t>(v) + by);
}

// Whether hi + lo (hi = hi + lo rounded, hi > 0) lies so near a midpoint
// between hi and a neighbour that the error of the double-double could put
// the true value on the other side.
bool NearMidpoint(double hi, double lo) {
  double gap = lo >= 0 ? (Step(hi, 1) - hi) * 0.5 - lo : (hi - Step(hi, -1)) * 0.5 + lo;
  return gap <= hi * kDoubleDoubleAtan2Error;
}

// Finite, nonzero y and x.
double Atan2OfFinite(double y, double x) {
  double ay = std::fabs(y);
  double ax = std::fabs(x);
  bool steep = ay > ax;
  double n = steep ? ax : ay;
  double d = steep ? ay : ax;
  if (!(d <= 0x1p500 && n >= 0x1p-400) && std::ldexp(n, -std::ilogb(d)) < 0x1p-900) {
    // An angle within 2^-900 of an axis: the candidate is that axis, or
    // the slope itself.
    double axis = steep ? kRoundedHalfPi : (x < 0 ? kRoundedPi : ay / ax);
    return FixedPointAtan2(y, x, std::copysign(axis, y));
  }
  DoubleDouble angle = DoubleDoubleAtan2(std::fabs(y), x);
  DoubleDouble rounded = QuickTwoSum(angle.hi, angle.lo);
  if (NearMidpoint(rounded.hi, rounded.lo))
    return FixedPointAtan2(y, x, std::copysign(rounded.hi, y));
  return std::copysign(rounded.hi, y);
}

}  // namespace

double ExactAtan2(double y, double x) {
  if (std::isnan(x) || std::isnan(y)) return x + y;
  if (std::isinf(y)) {
    if (std::isinf(x)) return std::copysign(x > 0 ? kRoundedQuarterPi : kRoundedThreeQuarterPi, y);
    return std::copysign(kRoundedHalfPi, y);
  }
  if (std::isinf(x)) return std::copysign(x > 0 ? 0.0 : kRoundedPi, y);
  if (y == 0) return std::signbit(x) ? std::copysign(kRoundedPi, y) : y;
  if (x == 0) return std::copysign(kRoundedHalfPi, y);
  return Atan2OfFinite(y, x);
}

DoubleDouble DoubleDoubleAtan2(double y, double x) {
  double ay = std::fabs(y);
  double ax = std::fabs(x);
  bool steep = ay > ax;
  double n = steep ? ax : ay;
  double d = steep ? ay : ax;
  if (!(d <= 0x1p500 && n >= 0x1p-400)) {
    // Bring d into [1, 2), exactly: n stays at least 2^-900.
    int exponent = std::ilogb(d);
    d = std::ldexp(d, -exponent);
    n = std::ldexp(n, -exponent);
  }
  // Unfold the octant: π/2 − a when steep, π − that when x < 0, in one
  // addition.
  DoubleDouble a = AtanOfRatio(n, d);
  if (steep != (x < 0)) a = Neg(a);
  DoubleDouble angle = steep ? Add(kHalfPi, a) : x < 0 ? Add(kPi, a) : a;
  return y < 0 ? Neg(angle) : angle;
}
