// Fuzz target: arbitrary bytes as the TEXTMAP of a UDMF level, through the
// reader and then the whole build of a WAD holding that level, nodes and
// lumps and all.
//
// Besides crashes, sanitizer reports (an out-of-range float-to-integer
// conversion among them), hangs and runaway memory, a finding is a read
// that breaks the reader's promises: a level read without error holding an
// index that names no record or a vertex that nodes cannot hold, an error
// that is not of the form "TEXTMAP of <level>, line <n>: <what>" with n
// inside the text (or "TEXTMAP of <level>: no namespace statement"), two
// reads of the same text that differ, or a build that succeeds on a text
// the reader refuses.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <tarvik/tarvik.h>
#include "fuzz_run.h"
#include "level/textmap_reader.h"

namespace {

[[noreturn]] void Finding(const char *what, const std::string &detail) {
  std::fprintf(stderr, "unsound read: %s: %s\n", what, detail.c_str());
  std::abort();
}

bool Names(int index, size_t count) { return index >= 0 && static_cast<size_t>(index) < count; }

bool NodesHold(double coordinate) { return coordinate >= -32768.0 && coordinate <= 32767.99998; }

void CheckLevel(const TextLevel &level) {
  const size_t vertices = level.vertices.size(), sides = level.sidedefs.size();
  for (size_t n = 0; n < vertices; n++)
    if (!NodesHold(level.vertices[n].x) || !NodesHold(level.vertices[n].y))
      Finding("a vertex lies outside the range of nodes", std::to_string(n));
  for (size_t n = 0; n < level.linedefs.size(); n++) {
    const TextLinedef &line = level.linedefs[n];
    if (!Names(line.v1, vertices) || !Names(line.v2, vertices))
      Finding("a linedef names no vertex", std::to_string(n));
    if ((line.side_front != -1 && !Names(line.side_front, sides)) ||
        (line.side_back != -1 && !Names(line.side_back, sides)))
      Finding("a linedef names no sidedef", std::to_string(n));
  }
  for (size_t n = 0; n < sides; n++)
    if (!Names(level.sidedefs[n].sector, static_cast<size_t>(level.sector_count)))
      Finding("a sidedef names no sector", std::to_string(n));
}

void CheckError(const std::string &error, std::string_view text) {
  if (error == "TEXTMAP of FUZZ: no namespace statement") return;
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

void Put32(std::vector<uint8_t> &out, size_t value) {
  for (int i = 0; i < 4; i++) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A PWAD of one level: FUZZ, its TEXTMAP and ENDMAP.
std::vector<uint8_t> LevelWad(std::string_view text) {
  std::vector<uint8_t> wad = {'P', 'W', 'A', 'D'};
  Put32(wad, 3);
  Put32(wad, 12 + text.size());
  wad.insert(wad.end(), text.begin(), text.end());
  const struct {
    const char *name;
    size_t start, length;
  } entries[] = {{"FUZZ", 12, 0}, {"TEXTMAP", 12, text.size()}, {"ENDMAP", 12 + text.size(), 0}};
  for (const auto &entry : entries) {
    Put32(wad, entry.start);
    Put32(wad, entry.length);
    std::string name(entry.name);
    name.resize(8, '\0');
    wad.insert(wad.end(), name.begin(), name.end());
  }
  return wad;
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

  const std::vector<uint8_t> wad = LevelWad(text);
  const int built = RunWadBytes(wad.data(), wad.size(), {});
  if (!read && built == BuildSucceeded) Finding("a refused text was built", error);
  return 0;
}
