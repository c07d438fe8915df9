// Reading a UDMF TEXTMAP: the largest level of freedoom2.wad (by linedefs)
// converted to UDMF text, plain and editor-like, and read with the reader
// node building uses. Bytes per second give the time per MB.
//
//   build-bench/tarvik_bench --benchmark_filter=ReadTextmap
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "binary_level.h"
#include "level/textmap_reader.h"
#include "udmf_writer.h"

namespace {

std::string WadPath() {
  const char *dir = std::getenv("TARVIK_WAD_DIR");
  return std::string(dir && *dir ? dir : "/usr/share/games/doom") + "/freedoom2.wad";
}

const BinaryLevel *LargestLevel() {
  static const std::vector<BinaryLevel> levels = ReadBinaryLevels(WadPath());
  const BinaryLevel *largest = nullptr;
  for (const BinaryLevel &level : levels)
    if (!largest || level.linedefs.size() > largest->linedefs.size()) largest = &level;
  return largest;
}

void ReadTextmapOfLargestLevel(benchmark::State &state, UdmfStyle style) {
  const BinaryLevel *level = LargestLevel();
  if (!level) {
    state.SkipWithError("freedoom2.wad is needed (Debian package freedoom)");
    return;
  }
  const std::string text = WriteUdmf(*level, style);
  TextLevel read;
  std::string error;
  for (auto _ : state) {
    if (!ReadTextmap(text, level->name, &read, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    benchmark::DoNotOptimize(read.linedefs.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetLabel(level->name + ", " + std::to_string(level->linedefs.size()) + " linedefs, " +
                 std::to_string(text.size()) + " bytes");
}

}  // namespace

BENCHMARK_CAPTURE(ReadTextmapOfLargestLevel, plain, UdmfStyle::Plain)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadTextmapOfLargestLevel, editor_like, UdmfStyle::EditorLike)
    ->Unit(benchmark::kMillisecond);
