/*
 * Schoolbook arithmetic on vectors of 32-bit limbs, with carries and borrows held in 64-bit
 * intermediates. Zero is the empty vector, and Compare and BitLength count on a nonzero top limb,
 * so results that could end in zero limbs pass through Trim before they are returned. Operands
 * stay unchanged. Div is built from the shift, comparison, addition and subtraction here, while
 * DivSmall works limb by limb.
 */
#include "base/big_natural.h"

#include <algorithm>
#include <cstddef>

BigNatural::BigNatural(uint64_t value) {
  while (value != 0) {
    limbs_.push_back(static_cast<uint32_t>(value));
    value >>= 32;
  }
}

void BigNatural::Trim() {
  while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
}

int BigNatural::BitLength() const {
  if (limbs_.empty()) return 0;
  int bits = static_cast<int>(limbs_.size() - 1) * 32;
  for (uint32_t top = limbs_.back(); top != 0; top >>= 1) bits++;
  return bits;
}

bool BigNatural::Bit(int index) const {
  size_t limb = static_cast<size_t>(index) / 32;
  return limb < limbs_.size() && ((limbs_[limb] >> (index % 32)) & 1) != 0;
}

// Without leading zeros the longer number is the larger, so limbs need comparing, from the top
// down, only when the lengths match.
int BigNatural::Compare(const BigNatural &other) const {
  if (limbs_.size() != other.limbs_.size()) return limbs_.size() < other.limbs_.size() ? -1 : 1;
  for (size_t i = limbs_.size(); i-- > 0;)
    if (limbs_[i] != other.limbs_[i]) return limbs_[i] < other.limbs_[i] ? -1 : 1;
  return 0;
}

BigNatural BigNatural::operator+(const BigNatural &other) const {
  BigNatural sum;
  size_t n = std::max(limbs_.size(), other.limbs_.size());
  uint64_t carry = 0;
  for (size_t i = 0; i < n; i++) {
    uint64_t a = i < limbs_.size() ? limbs_[i] : 0;
    uint64_t b = i < other.limbs_.size() ? other.limbs_[i] : 0;
    carry += a + b;
    sum.limbs_.push_back(static_cast<uint32_t>(carry));
    carry >>= 32;
  }
  if (carry != 0) sum.limbs_.push_back(static_cast<uint32_t>(carry));
  return sum;
}

BigNatural BigNatural::operator-(const BigNatural &other) const {
  BigNatural difference;
  int64_t borrow = 0;
  for (size_t i = 0; i < limbs_.size(); i++) {
    int64_t b = i < other.limbs_.size() ? other.limbs_[i] : 0;
    // A negative d gets 2^32 added and the next limb pays one. For 2^32 - 1, the low limb gives d
    // = -1, stored as 0xffffffff, and the upper gives 1 - 0 - 1 = 0, which Trim drops.
    int64_t d = static_cast<int64_t>(limbs_[i]) - b - borrow;
    borrow = d < 0 ? 1 : 0;
    difference.limbs_.push_back(static_cast<uint32_t>(d + (borrow << 32)));
  }
  difference.Trim();
  return difference;
}

BigNatural BigNatural::operator*(const BigNatural &other) const {
  BigNatural product;
  if (IsZero() || other.IsZero()) return product;
  product.limbs_.assign(limbs_.size() + other.limbs_.size(), 0);
  for (size_t i = 0; i < limbs_.size(); i++) {
    uint64_t carry = 0;
    for (size_t j = 0; j < other.limbs_.size(); j++) {
      // Cannot overflow: (2^32 - 1)^2 + 2 × (2^32 - 1) is exactly 2^64 - 1.
      uint64_t t = static_cast<uint64_t>(limbs_[i]) * other.limbs_[j] + product.limbs_[i + j] +
                   carry;
      product.limbs_[i + j] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    // Earlier rows stopped one limb short of this one, so it is still zero and can be assigned.
    product.limbs_[i + other.limbs_.size()] = static_cast<uint32_t>(carry);
  }
  product.Trim();
  return product;
}

BigNatural BigNatural::operator<<(int bits) const {
  if (IsZero()) return *this;
  BigNatural shifted;
  shifted.limbs_.assign(static_cast<size_t>(bits / 32), 0);
  int part = bits % 32;
  uint32_t carry = 0;
  for (uint32_t limb : limbs_) {
    shifted.limbs_.push_back(part == 0 ? limb : (limb << part) | carry);
    // Shifting a 32-bit limb by 32 is undefined, hence the separate case for part == 0.
    carry = part == 0 ? 0 : limb >> (32 - part);
  }
  if (carry != 0) shifted.limbs_.push_back(carry);
  return shifted;
}

BigNatural BigNatural::operator>>(int bits) const {
  BigNatural shifted;
  size_t skip = static_cast<size_t>(bits / 32);
  int part = bits % 32;
  for (size_t i = skip; i < limbs_.size(); i++) {
    uint64_t pair = limbs_[i] | (i + 1 < limbs_.size() ? uint64_t{limbs_[i + 1]} << 32 : 0);
    shifted.limbs_.push_back(static_cast<uint32_t>(pair >> part));
  }
  shifted.Trim();
  return shifted;
}

BigNatural BigNatural::MulSmall(uint32_t factor) const { return *this * BigNatural(factor); }

BigNatural BigNatural::DivSmall(uint32_t divisor) const {
  BigNatural quotient;
  quotient.limbs_.assign(limbs_.size(), 0);
  uint64_t remainder = 0;
  for (size_t i = limbs_.size(); i-- > 0;) {
    // The remainder is below divisor, so t / divisor fits in 32 bits; divisor must not be zero.
    uint64_t t = (remainder << 32) | limbs_[i];
    quotient.limbs_[i] = static_cast<uint32_t>(t / divisor);
    remainder = t % divisor;
  }
  quotient.Trim();
  return quotient;
}

// Binary long division, bringing down one bit of the dividend at a time from the top. For 41 / 6
// (101001) the remainders run 1, 2, 5, 10 - 6 = 4, 8 - 6 = 2, 5, and the quotient bits 000110 make
// 6.
BigNatural BigNatural::Div(const BigNatural &divisor) const {
  BigNatural quotient;
  BigNatural remainder;
  int bits = BitLength();
  quotient.limbs_.assign(static_cast<size_t>(bits + 31) / 32, 0);
  for (int i = bits - 1; i >= 0; i--) {
    remainder = remainder << 1;
    if (Bit(i)) remainder = remainder + BigNatural(1);
    if (!(remainder < divisor)) {
      remainder = remainder - divisor;
      quotient.limbs_[static_cast<size_t>(i) / 32] |= uint32_t{1} << (i % 32);
    }
  }
  quotient.Trim();
  return quotient;
}
