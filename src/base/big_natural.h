// Unsigned integers of any size, for the rare computations that need more
// precision than a double-double gives. Plain schoolbook algorithms: clear
// rather than fast, since they run only where the fast path cannot decide.
#ifndef TARVIK_BASE_BIG_NATURAL_H
#define TARVIK_BASE_BIG_NATURAL_H

#include <cstdint>
#include <vector>

class BigNatural {
 public:
  BigNatural() = default;
  explicit BigNatural(uint64_t value);

  bool IsZero() const { return limbs_.empty(); }
  int BitLength() const;
  bool Bit(int index) const;

  // -1, 0 or 1 as *this is below, equal to or above other.
  int Compare(const BigNatural &other) const;

  BigNatural operator+(const BigNatural &other) const;
  // *this must not be below other.
  BigNatural operator-(const BigNatural &other) const;
  BigNatural operator*(const BigNatural &other) const;
  BigNatural operator<<(int bits) const;
  BigNatural operator>>(int bits) const;  // rounds down
  BigNatural MulSmall(uint32_t factor) const;
  BigNatural DivSmall(uint32_t divisor) const;  // rounds down
  BigNatural Div(const BigNatural &divisor) const;  // rounds down

  bool operator<(const BigNatural &other) const { return Compare(other) < 0; }
  bool operator>(const BigNatural &other) const { return Compare(other) > 0; }
  bool operator==(const BigNatural &other) const { return Compare(other) == 0; }

 private:
  void Trim();
  std::vector<uint32_t> limbs_;  // least significant first, no leading zeros
};

#endif
