// Which sectors see which: one bit per ordered pair, kept symmetric, every
// sector seeing itself. The threads tracing a level share one table: a
// mark is an atomic or, so the table ends the same whatever order the
// marks come in. A thread may read a mark another has just made or not
// yet; a mark not seen yet only costs it work, never changes the table.
#ifndef TARVIK_REJECT_SIGHT_TABLE_H
#define TARVIK_REJECT_SIGHT_TABLE_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class SightTable {
 public:
  explicit SightTable(int sectors);

  int sectors() const { return n_; }
  // Inline: the tracer asks these millions of times a level.
  void MarkVisible(int a, int b) {
    const size_t ua = static_cast<size_t>(a), ub = static_cast<size_t>(b);
    bits_[ua * row_words_ + ub / 64].fetch_or(uint64_t{1} << (ub % 64), std::memory_order_relaxed);
    bits_[ub * row_words_ + ua / 64].fetch_or(uint64_t{1} << (ua % 64), std::memory_order_relaxed);
  }
  bool Visible(int a, int b) const {
    const size_t ua = static_cast<size_t>(a), ub = static_cast<size_t>(b);
    return (bits_[ua * row_words_ + ub / 64].load(std::memory_order_relaxed) >> (ub % 64)) & 1;
  }

  // The REJECT lump: bit a·n + b set when a and b cannot see each other.
  std::vector<uint8_t> RejectBytes() const;
  // Pairs of two different sectors that cannot see each other.
  uint64_t HiddenPairs() const;

 private:
  int n_;
  size_t row_words_;
  std::vector<std::atomic<uint64_t>> bits_;
};

#endif
