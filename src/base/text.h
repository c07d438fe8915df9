// Small string and number services.
#ifndef TARVIK_BASE_TEXT_H
#define TARVIK_BASE_TEXT_H

#include <cstddef>
#include <string>

// The characters of text up to its NUL or up to n characters, whichever
// comes first: turns an 8-byte WAD name field into an ordinary text.
std::string TextCopyN(const char *text, size_t n);

// Compares after mapping a-z to A-Z; other bytes compare as unsigned values.
int TextCompareNoCase(const char *a, const char *b);

// n itself when n <= 2, else the smallest power of two not below n.
int NextPowerOfTwo(int n);

#endif
