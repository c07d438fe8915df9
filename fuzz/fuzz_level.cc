// Fuzz target: real and small made-up levels with their lumps edited.
//
// The input is read as a script: byte 0 picks the level, bytes 1 and 2 pick
// the format and the build options, and every further 6 bytes are one edit
// of a map lump (set a value, shorten the lump, copy, add or drop a record).
// Editing levels that build keeps the fuzzer deep in the node builder, where
// arbitrary bytes would mostly stop at the WAD directory.
//
// With TARVIK_FUZZ_DUMP=<path> in the environment, each input's WAD is also
// written to <path> and its options to <path>.args, to turn a finding into a
// plain WAD file for the regression corpus.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_run.h"
#include "gl_output_check.h"
#include "level_source.h"

namespace {

const char *const kEditedLumps[] = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SECTORS"};

size_t RecordSize(const std::string &lump, bool hexen) {
  if (lump == "THINGS") return hexen ? 20 : 10;
  if (lump == "LINEDEFS") return hexen ? 16 : 14;
  if (lump == "SIDEDEFS") return 30;
  if (lump == "VERTEXES") return 4;
  return 26;  // SECTORS
}

bool IsHexen(SourceLevel &level) { return FindLump(level, "BEHAVIOR") != nullptr; }

// Rewrites a Doom-format level's LINEDEFS and THINGS in the Hexen layout
// (specials and arguments zero) and adds a BEHAVIOR lump.
void ConvertToHexen(SourceLevel &level) {
  if (IsHexen(level)) return;
  if (NamedLump *lines = FindLump(level, "LINEDEFS")) {
    Bytes out;
    for (size_t at = 0; at + 14 <= lines->data.size(); at += 14) {
      const uint8_t *p = lines->data.data() + at;
      out.insert(out.end(), p, p + 6);  // vertices and flags
      out.insert(out.end(), 6, 0);      // special and arguments
      out.insert(out.end(), p + 10, p + 14);
    }
    lines->data = out;
  }
  if (NamedLump *things = FindLump(level, "THINGS")) {
    Bytes out;
    for (size_t at = 0; at + 10 <= things->data.size(); at += 10) {
      const uint8_t *p = things->data.data() + at;
      out.insert(out.end(), 2, 0);       // tid
      out.insert(out.end(), p, p + 4);   // x, y
      out.insert(out.end(), 2, 0);       // z
      out.insert(out.end(), p + 4, p + 10);
      out.insert(out.end(), 6, 0);
    }
    things->data = out;
  }
  level.lumps.push_back({"BEHAVIOR", Bytes(16, 0)});
}

void DropLump(SourceLevel &level, const std::string &name) {
  std::erase_if(level.lumps, [&](const NamedLump &lump) { return lump.name == name; });
}

void Store16(Bytes &data, size_t at, int value) {
  if (at + 2 > data.size()) return;
  data[at] = static_cast<uint8_t>(value & 0xFF);
  data[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

void ApplyEdit(SourceLevel &level, const uint8_t *edit) {
  const std::string name = kEditedLumps[edit[0] % 5];
  NamedLump *lump = FindLump(level, name);
  if (!lump) return;
  Bytes &data = lump->data;
  const size_t record = RecordSize(name, IsHexen(level));
  const size_t records = data.size() / record;
  const size_t where = edit[2] | size_t{edit[3]} << 8;
  const int value = static_cast<int16_t>(edit[4] | edit[5] << 8);
  switch (edit[1] % 8) {
    case 0:  // any 16-bit value anywhere
      if (!data.empty()) Store16(data, where % data.size(), value);
      break;
    case 1:  // a small value (an index, -1, a flag) into a field of a record
      if (records) Store16(data, (where % records) * record + 2 * (edit[5] % (record / 2)),
                           static_cast<int8_t>(edit[4]));
      break;
    case 2:  // shorten the lump, possibly mid-record
      data.resize(data.empty() ? 0 : where % (data.size() + 1));
      break;
    case 3:  // append a copy of a record
      if (records) {
        Bytes copy(data.begin() + (where % records) * record,
                   data.begin() + (where % records + 1) * record);
        data.insert(data.end(), copy.begin(), copy.end());
      }
      break;
    case 4:  // drop a record: everything after it renumbers
      if (records)
        data.erase(data.begin() + (where % records) * record,
                   data.begin() + (where % records + 1) * record);
      break;
    case 5:  // copy one record over another: coincident lines, shared vertices
      if (records) {
        size_t from = (where % records) * record, to = (size_t(edit[4]) % records) * record;
        std::copy(data.begin() + from, data.begin() + from + record, data.begin() + to);
      }
      break;
    case 6:  // the extremes of the 16-bit range
      if (records) Store16(data, (where % records) * record + 2 * (edit[5] % (record / 2)),
                           edit[4] & 1 ? 32767 : -32768);
      break;
    case 7:  // nudge a value by a little
      if (!data.empty()) {
        size_t at = where % data.size() & ~size_t{1};
        if (at + 2 <= data.size())
          Store16(data, at, static_cast<int16_t>(data[at] | data[at + 1] << 8) + (edit[4] % 9) - 4);
      }
      break;
  }
}

// Command-line options from two bytes, never a pair the settings check
// refuses.
std::vector<std::string> OptionsFrom(uint8_t a, uint8_t b) {
  std::vector<std::string> options;
  auto add_if = [&](bool on, const char *option) {
    if (on) options.push_back(option);
  };
  const bool gwa = a >> 6 & 1, noprune = a >> 3 & 1;
  const bool nogl = !gwa && (b >> 2 & 3) == 1, nonormal = (b >> 2 & 3) == 2;
  add_if(a >> 2 & 1 && !noprune, "-packsides");
  add_if(noprune, "-noprune");
  add_if(a >> 4 & 1, "-keepsect");
  add_if(a >> 5 & 1, "-v1");
  add_if(gwa, "-forcegwa");
  add_if(a >> 7 & 1 && !gwa && !nonormal, "-forcenormal");
  add_if(b & 1, "-noreject");
  // The line-of-sight table on broken geometry, half the times a factor's
  // bit allows it (never with -noreject, which refuses it).
  add_if(!(b & 1) && (b >> 5 & 1), "-fullreject");
  add_if(b >> 1 & 1, "-loadall");
  add_if(nogl, "-nogl");
  add_if(nonormal, "-nonormal");
  add_if(b >> 4 & 1, "-hexen");
  options.push_back("-factor");
  options.push_back(std::to_string(1 + (b >> 5) * 4));
  return options;
}

// The WAD to <path>, and its options, one a line, to <path>.args.
void Dump(const std::string &path, const Bytes &wad, const std::vector<std::string> &options) {
  if (FILE *file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(wad.data(), 1, wad.size(), file);
    std::fclose(file);
  }
  if (FILE *file = std::fopen((path + ".args").c_str(), "w")) {
    for (const std::string &option : options) std::fprintf(file, "%s\n", option.c_str());
    std::fclose(file);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::vector<SourceLevel> sources = LoadSourceLevels();
  if (size < 3) return 0;
  SourceLevel level = sources[data[0] % sources.size()];
  if (data[1] & 1) ConvertToHexen(level);
  if (data[1] & 2) {
    if (IsHexen(level)) DropLump(level, "BEHAVIOR");
    else level.lumps.push_back({"BEHAVIOR", {}});
  }
  for (size_t at = 3; at + 6 <= size; at += 6) ApplyEdit(level, data + at);

  Bytes wad = AssembleWad(level);
  std::vector<std::string> options = OptionsFrom(data[1], data[2]);
  if (const char *dump = std::getenv("TARVIK_FUZZ_DUMP")) Dump(dump, wad, options);
  const bool hexen = IsHexen(level) || std::ranges::count(options, "-hexen") > 0;
  const bool gl = std::ranges::count(options, "-nogl") == 0;
  RunWadBytes(wad.data(), wad.size(), options, [&](const Bytes &output) {
    if (!gl) return;
    std::string fault = CheckGLOutput(wad, output, hexen);
    if (fault.empty()) return;
    std::fprintf(stderr, "unsound output: %s\n", fault.c_str());
    std::abort();
  });
  return 0;
}
