// zlib compression of a whole lump body, for the compressed node forms.
#ifndef TARVIK_BASE_DEFLATE_H
#define TARVIK_BASE_DEFLATE_H

#include <cstdint>
#include <vector>

// One zlib stream (RFC 1950 header and Adler-32 trailer) holding bytes,
// compressed at the best level so that a given zlib gives the same bytes
// on every run.
std::vector<uint8_t> DeflateStream(const std::vector<uint8_t> &bytes);

#endif
