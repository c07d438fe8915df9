/*
 * Fills a buffer from a given file position with pread, which leaves the stream's own position
 * alone.
 */
#include "wad/wad_file.h"

#include <cerrno>

#include <unistd.h>

bool ReadInputAt(const WadFile &wad, int64_t offset, void *bytes, size_t count) {
  std::FILE *input = wad.input_file.get();
  if (!input || offset < 0) return false;
  const int fd = fileno(input);
  auto *to = static_cast<uint8_t *>(bytes);
  while (count > 0) {
    const ssize_t got = ::pread(fd, to, count, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    // Zero is the end of the file; bytes read before it stay in the buffer.
    if (got <= 0) return false;
    to += got;
    offset += got;
    count -= static_cast<size_t>(got);
  }
  return true;
}
