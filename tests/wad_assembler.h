// Assembles a WAD file in code: the header, the lumps' data in order, then
// the directory. The one assembler of the tests, their tools and the
// benchmarks; it depends on nothing of the engine's nor of GoogleTest.
#ifndef TARVIK_TESTS_WAD_ASSEMBLER_H
#define TARVIK_TESTS_WAD_ASSEMBLER_H

#include <cstdint>
#include <string>
#include <vector>

struct WadLump {
  std::string name;  // up to 8 characters, written NUL padded
  std::vector<uint8_t> data;
};

// A whole WAD ("PWAD", or "IWAD" when `iwad`). Sizes and offsets are 32-bit
// fields: a test that needs a broken header or directory patches the bytes.
std::vector<uint8_t> AssembleWad(const std::vector<WadLump> &lumps, bool iwad = false);

// Writes the WAD to `path`; false when the file cannot be written.
bool WriteWad(const std::string &path, const std::vector<WadLump> &lumps);

#endif
