#include "base/merge_sort.h"

#include <gtest/gtest.h>

#include <utility>

TEST(MergeSort, IsStableAndTakesFromTheFirstHalfOnTies) {
  std::vector<std::pair<int, int>> items = {{3, 0}, {1, 1}, {3, 2}, {1, 3}, {2, 4}, {1, 5}};
  MergeSort(items, [](const auto &a, const auto &b) { return a.first - b.first; });
  std::vector<std::pair<int, int>> expected = {{1, 1}, {1, 3}, {1, 5}, {2, 4}, {3, 0}, {3, 2}};
  EXPECT_EQ(items, expected);
}

TEST(MergeSort, FollowsTheSplitEvenForANonStrictComparison) {
  // A comparison that is not an order: "less" only between even and odd.
  // The result depends on the split rule; this pins the rule down.
  std::vector<int> items = {5, 4, 3, 2, 1};
  MergeSort(items, [](int a, int b) { return (a % 2) - (b % 2); });
  std::vector<int> expected = {4, 2, 5, 3, 1};
  EXPECT_EQ(items, expected);
}
