/*
 * Checks the arithmetic mostly through identities on values of several limbs, such as a product
 * divided back by its factor, so that carries and borrows must cross limbs.
 */
#include "base/big_natural.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

BigNatural Power2(int bits) { return BigNatural(1) << bits; }

TEST(BigNatural, ArithmeticAcrossLimbBoundaries) {
  BigNatural a = Power2(100) - BigNatural(1);  // a hundred ones
  BigNatural b(0xfedcba9876543210);
  EXPECT_EQ(a.BitLength(), 100);
  EXPECT_TRUE((a + BigNatural(1)) == Power2(100));
  // As a is 2^100 - 1, a * b + b equals 2^100 * b.
  EXPECT_TRUE(((a * b) + b).Div(b) == Power2(100));
  EXPECT_TRUE((a * b).Div(a) == b);
  EXPECT_TRUE((a * b).DivSmall(3) == (a * b).Div(BigNatural(3)));
  EXPECT_TRUE(((a << 37) >> 37) == a);
  EXPECT_TRUE((a >> 99) == BigNatural(1));
  EXPECT_TRUE((a >> 100).IsZero());
  EXPECT_TRUE((Power2(64) - BigNatural(1)) == BigNatural(UINT64_MAX));
  EXPECT_TRUE(BigNatural(7).MulSmall(6) == BigNatural(42));
  EXPECT_TRUE(BigNatural(41).Div(BigNatural(6)) == BigNatural(6));
  EXPECT_LT(BigNatural(5).Compare(Power2(40)), 0);
  EXPECT_GT(Power2(40).Compare(BigNatural(UINT64_MAX >> 30)), 0);
}

}  // namespace
