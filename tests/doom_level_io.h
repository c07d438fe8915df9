// Reads and writes one Doom-layout level as plain records, with code of its
// own: the test fixtures made from it stay independent of the builder.
#ifndef TARVIK_TESTS_DOOM_LEVEL_IO_H
#define TARVIK_TESTS_DOOM_LEVEL_IO_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct DoomThing {
  int x, y, angle, type, flags;
};

struct DoomLinedef {
  int start, end, flags, special, tag;
  int side[2];  // right, left; kNoSide for none
};

struct DoomSidedef {
  int x_offset, y_offset;
  std::array<char, 8> upper, lower, middle;
  int sector;
};

struct DoomVertex {
  int x, y;
};

// A sector refers to nothing, so it is kept as its raw 26 bytes.
using DoomSector = std::array<uint8_t, 26>;

struct DoomLevel {
  std::vector<DoomThing> things;
  std::vector<DoomLinedef> linedefs;
  std::vector<DoomSidedef> sidedefs;
  std::vector<DoomVertex> vertices;
  std::vector<DoomSector> sectors;
};

constexpr int kNoSide = 0xFFFF;

// Loads level `name` (e.g. "MAP12") of a WAD. Returns false with a message
// in `error` when the file or the level cannot be read, or when the level
// is not in the Doom layout.
bool ReadDoomLevel(const std::string &wad_path, const std::string &name, DoomLevel &level,
                   std::string &error);

// Writes a PWAD holding the one level under the label `name`, without node,
// reject or blockmap lumps. Fails when a number does not fit its field.
bool WriteDoomLevelWad(const std::string &wad_path, const std::string &name,
                       const DoomLevel &level, std::string &error);

#endif
