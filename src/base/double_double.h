// Double-double arithmetic: a value held as the unevaluated sum hi + lo of
// two doubles, with |lo| at most half an ulp of hi, good to about 106 bits.
// Built from + − × ÷ alone (no fused multiply-add, which -ffp-contract=off
// keeps the compiler from inventing), so every machine gives the same bits.
#ifndef TARVIK_BASE_DOUBLE_DOUBLE_H
#define TARVIK_BASE_DOUBLE_DOUBLE_H

struct DoubleDouble {
  double hi;
  double lo;
};

namespace double_double {

// s + e == a + b exactly, s the rounded sum.
inline DoubleDouble TwoSum(double a, double b) {
  double s = a + b;
  double bb = s - a;
  double e = (a - (s - bb)) + (b - bb);
  return {s, e};
}

// As TwoSum, when |a| >= |b| (or a is 0).
inline DoubleDouble QuickTwoSum(double a, double b) {
  double s = a + b;
  return {s, b - (s - a)};
}

// Halves of 26 bits whose products are exact; |a| must stay below 2^996.
inline DoubleDouble Split(double a) {
  double c = 134217729.0 * a;  // 2^27 + 1
  double hi = c - (c - a);
  return {hi, a - hi};
}

// p + e == a × b exactly, p the rounded product (barring underflow).
inline DoubleDouble TwoProd(double a, double b) {
  double p = a * b;
  DoubleDouble as = Split(a);
  DoubleDouble bs = Split(b);
  double e = ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
  return {p, e};
}

inline DoubleDouble Add(DoubleDouble a, DoubleDouble b) {
  DoubleDouble s = TwoSum(a.hi, b.hi);
  DoubleDouble t = TwoSum(a.lo, b.lo);
  s = QuickTwoSum(s.hi, s.lo + t.hi);
  return QuickTwoSum(s.hi, s.lo + t.lo);
}

inline DoubleDouble Neg(DoubleDouble a) { return {-a.hi, -a.lo}; }

inline DoubleDouble Sub(DoubleDouble a, DoubleDouble b) { return Add(a, Neg(b)); }

inline DoubleDouble Mul(DoubleDouble a, DoubleDouble b) {
  DoubleDouble p = TwoProd(a.hi, b.hi);
  return QuickTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

inline DoubleDouble Mul(DoubleDouble a, double b) {
  DoubleDouble p = TwoProd(a.hi, b);
  return QuickTwoSum(p.hi, p.lo + a.lo * b);
}

}  // namespace double_double

#endif
