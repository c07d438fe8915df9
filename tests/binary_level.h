// The binary levels of a WAD file, decoded field by field with code of the
// tests' own (nothing of the builder's): the source for writing a level as
// UDMF text and the expectation when that text is read back.
#ifndef TARVIK_TESTS_BINARY_LEVEL_H
#define TARVIK_TESTS_BINARY_LEVEL_H

#include <string>
#include <vector>

struct BinaryVertex {
  int x = 0, y = 0;
};

struct BinaryLinedef {
  int v1 = 0, v2 = 0;
  int flags = 0;
  int special = 0;  // the Doom line type, or the Hexen special
  int tag = 0;      // Doom only
  int args[5] = {};  // Hexen only
  int front = -1, back = -1;  // -1: no side
};

struct BinarySidedef {
  int x_offset = 0, y_offset = 0;
  std::string upper, lower, middle;
  int sector = 0;
};

struct BinarySector {
  int floor = 0, ceiling = 0;
  std::string floor_texture, ceiling_texture;
  int light = 0, special = 0, tag = 0;
};

struct BinaryThing {
  int tid = 0;  // Hexen only, as are z, special and args
  int x = 0, y = 0, z = 0;
  int angle = 0, type = 0, flags = 0;
  int special = 0;
  int args[5] = {};
};

struct BinaryLevel {
  std::string name;
  bool hexen = false;  // the level has a BEHAVIOR lump
  std::vector<BinaryVertex> vertices;
  std::vector<BinaryLinedef> linedefs;
  std::vector<BinarySidedef> sidedefs;
  std::vector<BinarySector> sectors;
  std::vector<BinaryThing> things;
};

// Every level of the WAD at path (a marker followed by map lumps), in
// directory order. Empty when the file cannot be read as a WAD.
std::vector<BinaryLevel> ReadBinaryLevels(const std::string &path);

#endif
