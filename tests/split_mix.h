// A small portable pseudo-random generator (SplitMix64): the same sequence
// from every compiler and standard library, unlike <random>'s distributions.
#ifndef TARVIK_TESTS_SPLIT_MIX_H
#define TARVIK_TESTS_SPLIT_MIX_H

#include <cstdint>

class SplitMix {
 public:
  explicit SplitMix(uint64_t seed) : state_(seed) {}

  uint64_t Next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return z ^ (z >> 31);
  }

  // A number in [0, 1): the top 53 bits as a fraction, exactly.
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

  // A number in [lo, hi): Unit() scaled and shifted, each step rounded once.
  double UniformBetween(double lo, double hi) { return lo + Unit() * (hi - lo); }

  // An integer in [lo, hi].
  int64_t Between(int64_t lo, int64_t hi) {
    return lo + static_cast<int64_t>(Next() % static_cast<uint64_t>(hi - lo + 1));
  }

 private:
  uint64_t state_;
};

#endif
