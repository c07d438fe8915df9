/*
 * Bounded copying, case-blind comparison of ASCII letters and rounding up to powers of two, all
 * without the locale.
 */
#include "base/text.h"

namespace {
unsigned char Upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }
}  // namespace

std::string TextCopyN(const char *text, size_t n) {
  // The bound is tested before the character, so a full field without a NUL is not read past its
  // end.
  size_t length = 0;
  while (length < n && text[length] != '\0') length++;
  return std::string(text, length);
}

int TextCompareNoCase(const char *a, const char *b) {
  for (;; a++, b++) {
    unsigned char ca = Upper(static_cast<unsigned char>(*a));
    unsigned char cb = Upper(static_cast<unsigned char>(*b));
    if (ca != cb || ca == 0) return static_cast<int>(ca) - static_cast<int>(cb);
  }
}

int NextPowerOfTwo(int n) {
  if (n <= 2) return n;
  // For 5, m goes 4, 6, 7 and the result is 8; subtracting 1 first keeps 4 at 4.
  unsigned m = static_cast<unsigned>(n) - 1;
  for (unsigned shift = 1; (m >> shift) != 0 && shift < 32; shift <<= 1) m |= m >> shift;
  return static_cast<int>(m + 1);
}
