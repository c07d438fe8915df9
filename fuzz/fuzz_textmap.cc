// Fuzz target: arbitrary bytes as the TEXTMAP of a UDMF level, through the
// reader alone (it is the only code that sees the text).
//
// Besides crashes, sanitizer reports, hangs and runaway memory, a finding
// is a read that breaks the reader's promises: a level read without error
// holding an index that names no record, an error that is not of the form
// "TEXTMAP of <level>, line <n>: <what>" with n inside the text, or two reads
// of the same text that differ.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "level/textmap_reader.h"

namespace {

[[noreturn]] void Finding(const char *what, const std::string &detail) {
  std::fprintf(stderr, "unsound read: %s: %s\n", what, detail.c_str());
  std::abort();
}

bool Names(int index, size_t count) { return index >= 0 && static_cast<size_t>(index) < count; }

void CheckLevel(const TextLevel &level) {
  const size_t vertices = level.vertices.size(), sides = level.sidedefs.size();
  for (size_t n = 0; n < level.linedefs.size(); n++) {
    const TextLinedef &line = level.linedefs[n];
    if (!Names(line.v1, vertices) || !Names(line.v2, vertices))
      Finding("a linedef names no vertex", std::to_string(n));
    if (!Names(line.side_front, sides) && !Names(line.side_back, sides))
      Finding("a linedef has no side", std::to_string(n));
    if ((line.side_front != -1 && !Names(line.side_front, sides)) ||
        (line.side_back != -1 && !Names(line.side_back, sides)))
      Finding("a linedef names no sidedef", std::to_string(n));
  }
  for (size_t n = 0; n < sides; n++)
    if (!Names(level.sidedefs[n].sector, static_cast<size_t>(level.sector_count)))
      Finding("a sidedef names no sector", std::to_string(n));
}

void CheckError(const std::string &error, std::string_view text) {
  constexpr std::string_view kStart = "TEXTMAP of FUZZ, line ";
  if (error.compare(0, kStart.size(), kStart) != 0) Finding("malformed message", error);
  char *end = nullptr;
  const long line = std::strtol(error.c_str() + kStart.size(), &end, 10);
  long lines = 1;
  for (char c : text) lines += c == '\n';
  if (line < 1 || line > lines || std::string_view(end).substr(0, 2) != ": " ||
      std::string_view(end).size() <= 2)
    Finding("message names no line of the text", error);
  if (error.size() > 200) Finding("overlong message", error.substr(0, 200));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  TextLevel level, again;
  std::string error, error_again;
  const bool read = ReadTextmap(text, "FUZZ", &level, &error);
  if (read != ReadTextmap(text, "FUZZ", &again, &error_again) || !(level == again) ||
      error != error_again)
    Finding("two reads differ", error);
  if (read) CheckLevel(level);
  else CheckError(error, text);
  return 0;
}
