// The levels the level fuzzer starts from: a few tiny levels made here, and
// the smallest levels of the Freedoom and FreeDM IWADs when they are
// installed.
#ifndef TARVIK_FUZZ_LEVEL_SOURCE_H
#define TARVIK_FUZZ_LEVEL_SOURCE_H

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct NamedLump {
  std::string name;
  Bytes data;
};

// One level: its marker name and its lumps in WAD order, marker excluded.
struct SourceLevel {
  std::string name;
  std::vector<NamedLump> lumps;
};

std::vector<SourceLevel> LoadSourceLevels();

// The lump of that name, or none.
NamedLump *FindLump(SourceLevel &level, const std::string &name);

// A whole PWAD holding the level.
Bytes AssembleWad(const SourceLevel &level);

#endif
