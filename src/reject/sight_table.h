// Which sectors see which: one bit per ordered pair, kept symmetric, every
// sector seeing itself. Threads fill tables of their own and merge them
// with Include, which is order-free (a bitwise or), so the result never
// depends on the thread schedule.
#ifndef TARVIK_REJECT_SIGHT_TABLE_H
#define TARVIK_REJECT_SIGHT_TABLE_H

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
    bits_[ua * row_words_ + ub / 64] |= uint64_t{1} << (ub % 64);
    bits_[ub * row_words_ + ua / 64] |= uint64_t{1} << (ua % 64);
  }
  bool Visible(int a, int b) const {
    const size_t ua = static_cast<size_t>(a), ub = static_cast<size_t>(b);
    return (bits_[ua * row_words_ + ub / 64] >> (ub % 64)) & 1;
  }
  void Include(const SightTable &other);

  // The REJECT lump: bit a·n + b set when a and b cannot see each other.
  std::vector<uint8_t> RejectBytes() const;
  // Pairs of two different sectors that cannot see each other.
  uint64_t HiddenPairs() const;

  // Bytes one table takes.
  static uint64_t Bytes(int sectors);

 private:
  int n_;
  size_t row_words_;
  std::vector<uint64_t> bits_;
};

#endif
