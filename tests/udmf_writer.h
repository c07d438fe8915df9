// Writes a binary level as a UDMF TEXTMAP, the way a level editor saving it
// in the "doom" or "hexen" namespace would.
//
// Plain: one key a line, the blocks grouped by kind, LF line ends.
// EditorLike: everything the format allows an editor to do, so that a
// reader is tried on it all at once: key and block names in mixed letter
// case, // and /* */ comments between tokens, keys and blocks the reader
// does not know (some holding keys named like block kinds), the blocks of
// the kinds interleaved, numbers with a leading +, in hex, in octal and with
// exponents, blocks without any blanks, CRLF line ends. Both read back to
// the same level.
#ifndef TARVIK_TESTS_UDMF_WRITER_H
#define TARVIK_TESTS_UDMF_WRITER_H

#include <string>

#include "binary_level.h"

enum class UdmfStyle { Plain, EditorLike };

std::string WriteUdmf(const BinaryLevel &level, UdmfStyle style);

#endif
