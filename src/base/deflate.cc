/*
 * Compresses into a buffer of zlib's worst-case size, then cuts it to the length actually written.
 */
#include "base/deflate.h"

#include <zlib.h>

#include "base/report.h"

std::vector<uint8_t> DeflateStream(const std::vector<uint8_t> &bytes) {
  uLong bound = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<uint8_t> out(bound);
  // Holds the room in out before the call, the stream's length after it.
  uLongf length = bound;
  int status = compress2(out.data(), &length, bytes.data(), static_cast<uLong>(bytes.size()),
                         Z_BEST_COMPRESSION);
  if (status != Z_OK) FailFatal("Compressing %zu bytes of nodes failed (zlib error %d)", bytes.size(), status);
  out.resize(length);
  return out;
}
