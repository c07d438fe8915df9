// The project's one sort, used wherever a result depends on the order in
// which equal elements come out. Top-down: sort the first n/2 (rounded down)
// and the rest, then merge, taking from the first half while the comparison
// is <= 0. Every platform then gives the same result, even where the
// comparison is not a strict order.
#ifndef TARVIK_BASE_MERGE_SORT_H
#define TARVIK_BASE_MERGE_SORT_H

#include <cstddef>
#include <vector>

namespace merge_sort_detail {

template <typename T, typename Compare>
void SortRange(T *items, size_t n, T *scratch, Compare &compare) {
  if (n <= 1) return;
  size_t n1 = n / 2;
  size_t n2 = n - n1;
  T *b1 = items;
  T *b2 = items + n1;
  SortRange(b1, n1, scratch, compare);
  SortRange(b2, n2, scratch, compare);
  T *out = scratch;
  while (n1 > 0 && n2 > 0) {
    if (compare(*b1, *b2) <= 0) {
      *out++ = *b1++;
      n1--;
    } else {
      *out++ = *b2++;
      n2--;
    }
  }
  while (n1 > 0) {
    *out++ = *b1++;
    n1--;
  }
  // Whatever is left of the second half is already in place.
  size_t merged = static_cast<size_t>(out - scratch);
  for (size_t i = 0; i < merged; i++) items[i] = scratch[i];
}

}  // namespace merge_sort_detail

// compare(a, b) returns a negative, zero or positive int.
template <typename T, typename Compare>
void MergeSort(T *items, size_t n, Compare compare) {
  if (n <= 1) return;
  std::vector<T> scratch(n);
  merge_sort_detail::SortRange(items, n, scratch.data(), compare);
}

template <typename T, typename Compare>
void MergeSort(std::vector<T> &items, Compare compare) {
  MergeSort(items.data(), items.size(), compare);
}

#endif
