#include "reject/sight_table.h"

#include <bit>

SightTable::SightTable(int sectors)
    : n_(sectors < 0 ? 0 : sectors),
      row_words_((static_cast<size_t>(n_) + 63) / 64),
      bits_(row_words_ * static_cast<size_t>(n_)) {
  for (int i = 0; i < n_; i++) MarkVisible(i, i);
}

std::vector<uint8_t> SightTable::RejectBytes() const {
  // 64-bit sizes: the lump grows with the square of the sector count.
  const uint64_t n = static_cast<uint64_t>(n_);
  std::vector<uint8_t> bytes(static_cast<size_t>((n * n + 7) / 8), 0);
  for (uint64_t a = 0; a < n; a++)
    for (uint64_t b = 0; b < n; b++) {
      if (Visible(static_cast<int>(a), static_cast<int>(b))) continue;
      const uint64_t bit = a * n + b;
      bytes[static_cast<size_t>(bit / 8)] |= static_cast<uint8_t>(1u << (bit % 8));
    }
  return bytes;
}

uint64_t SightTable::HiddenPairs() const {
  uint64_t visible = 0;
  for (const std::atomic<uint64_t> &word : bits_)
    visible += static_cast<uint64_t>(std::popcount(word.load(std::memory_order_relaxed)));
  const uint64_t n = static_cast<uint64_t>(n_);
  // Every pair of different sectors is counted twice, the diagonal once.
  return (n * n - visible) / 2;
}
