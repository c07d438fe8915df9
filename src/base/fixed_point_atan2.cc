#include "base/fixed_point_atan2.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "base/big_natural.h"

namespace {

// v == mantissa × 2^exponent, the mantissa an integer below 2^53.
struct Decomposed {
  uint64_t mantissa;
  int exponent;
};

Decomposed Decompose(double v) {
  if (v == 0) return {0, -1074};
  int exponent;
  double fraction = std::frexp(v, &exponent);
  return {static_cast<uint64_t>(fraction * 0x1p53), exponent - 53};
}

// v × 2^f as an integer; exact when f is at least minus v's lowest bit.
BigNatural Fixed(double v, int f) {
  Decomposed d = Decompose(v);
  int shift = d.exponent + f;
  BigNatural m(d.mantissa);
  return shift >= 0 ? m << shift : m >> -shift;
}

double Next(double v) { return std::bit_cast<double>(std::bit_cast<uint64_t>(v) + 1); }
double Prev(double v) { return std::bit_cast<double>(std::bit_cast<uint64_t>(v) - 1); }

// atan(p / q) × 2^f for p <= q, by Euler's series
//   atan(x) = sum over n of a(n),  a(0) = x / (1 + x²),
//   a(n) = a(n-1) × 2n / (2n + 1) × x² / (1 + x²),
// whose terms at least halve. Every step rounds down; the result falls short
// of the true value by less than 8 (f + 4) units.
BigNatural AtanFixed(const BigNatural &p, const BigNatural &q, int f) {
  if (p.IsZero()) return p;
  BigNatural d = p * p + q * q;
  BigNatural term = ((p * q) << f).Div(d);
  BigNatural ratio = ((p * p) << f).Div(d);
  BigNatural sum = term;
  for (uint32_t n = 1; !term.IsZero(); n++) {
    term = ((term * ratio) >> f).MulSmall(2 * n).DivSmall(2 * n + 1);
    sum = sum + term;
  }
  return sum;
}

// π × 2^f from π/4 = 4 atan(1/5) − atan(1/239).
BigNatural PiFixed(int f) {
  BigNatural fifth = AtanFixed(BigNatural(1), BigNatural(5), f);
  BigNatural part = AtanFixed(BigNatural(1), BigNatural(239), f);
  return ((fifth << 2) - part) << 2;
}

// |atan2(ay, ax)| × 2^f, ax negative when x_negative.
BigNatural AngleFixed(double ay, double ax, bool x_negative, int f) {
  bool steep = ay > ax;
  Decomposed n = Decompose(steep ? ax : ay);
  Decomposed d = Decompose(steep ? ay : ax);
  BigNatural p = BigNatural(n.mantissa) << (n.exponent > d.exponent ? n.exponent - d.exponent : 0);
  BigNatural q = BigNatural(d.mantissa) << (d.exponent > n.exponent ? d.exponent - n.exponent : 0);
  BigNatural angle = AtanFixed(p, q, f);
  if (!steep && !x_negative) return angle;
  BigNatural pi = PiFixed(f);
  if (steep) angle = (pi >> 1) - angle;
  if (x_negative) angle = pi - angle;
  return angle;
}

enum class Place { kInside, kAbove, kBelow, kUnsure };

// Where [low, high] (× 2^-f) lies against the rounding interval of c.
Place PlaceAgainst(const BigNatural &low, const BigNatural &high, double c, int f) {
  BigNatural fixed_c = Fixed(c, f);
  BigNatural up2 = fixed_c + Fixed(Next(c), f);  // twice the midpoint above c
  if (c == 0) {
    if ((high << 1) < up2) return Place::kInside;
    return (low << 1) > up2 ? Place::kAbove : Place::kUnsure;
  }
  BigNatural down2 = fixed_c + Fixed(Prev(c), f);
  if ((high << 1) < up2 && (low << 1) > down2) return Place::kInside;
  if ((low << 1) > up2) return Place::kAbove;
  if ((high << 1) < down2) return Place::kBelow;
  return Place::kUnsure;
}

}  // namespace

double FixedPointAtan2(double y, double x, double candidate) {
  double ay = std::fabs(y);
  double ax = std::fabs(x);
  double c = std::fabs(candidate);
  // Each round doubles the bits kept beyond the result's last one.
  for (int extra = 200; extra <= 6400; extra *= 2) {
    int f = extra + 1 - Decompose(c).exponent;
    BigNatural angle = AngleFixed(ay, ax, x < 0, f);
    BigNatural margin(256 * static_cast<uint64_t>(f + 4) + 64);
    BigNatural low = angle > margin ? angle - margin : BigNatural();
    BigNatural high = angle + margin;
    Place place = PlaceAgainst(low, high, c, f);
    for (int step = 0; step < 8 && (place == Place::kAbove || place == Place::kBelow); step++) {
      c = place == Place::kAbove ? Next(c) : Prev(c);
      place = PlaceAgainst(low, high, c, f);
    }
    if (place == Place::kInside) break;
  }
  return y < 0 ? -c : c;
}
