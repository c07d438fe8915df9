// The in-memory WAD directory: one open input, its entries, and its levels.
#ifndef TARVIK_WAD_WAD_FILE_H
#define TARVIK_WAD_WAD_FILE_H

#include <cstdint>
#include <string>
#include <vector>

enum LumpFlag : int32_t {
  IsLevelMarker = 0x1,
  IsGLMarker = 0x2,
  CopyFromInput = 0x4,
  SkipOnWrite = 0x8,
  LoadOnRead = 0x100,
};

// One directory entry. The level code reads `length` and `data`
// (data.size() == length whenever the data is in memory).
struct Lump {
  std::string name;
  int32_t start = -1;      // offset in the input file; -1 for an entry the build made
  int32_t out_start = -1;  // offset in the output file, once laid out
  int32_t length = 0;
  int32_t flags = 0;
  std::vector<uint8_t> data;
  // The WAD layer adds the list links it needs (level_lumps, gl_lumps,
  // gl_marker, ...) below this line.
};

extern const char *const LevelLumpNames[12];
extern const char *const GLLumpNames[5];

#endif
