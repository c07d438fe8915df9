// Reading a UDMF TEXTMAP lump: what node building needs of it.
//
// Blocks are numbered by their order of appearance per kind, as the format
// numbers them; every number here is that numbering, never a renumbering.
// Unknown keys, blocks and global assignments are read past and dropped.
#ifndef TARVIK_LEVEL_TEXTMAP_READER_H
#define TARVIK_LEVEL_TEXTMAP_READER_H

#include <string>
#include <string_view>
#include <vector>

struct TextVertex {
  double x = 0;
  double y = 0;
  bool operator==(const TextVertex &) const = default;
};

struct TextLinedef {
  int v1 = 0;
  int v2 = 0;
  int side_front = -1;  // -1: none, as for a binary line without a right side
  int side_back = -1;   // -1: one-sided
  int special = 0;
  int arg0 = 0;
  int id = 0;  // the line's tag in the Doom namespace
  bool operator==(const TextLinedef &) const = default;
};

struct TextSidedef {
  int sector = 0;
  bool operator==(const TextSidedef &) const = default;
};

struct TextThing {
  double x = 0;
  double y = 0;
  int type = 0;
  int angle = 0;
  bool operator==(const TextThing &) const = default;
};

struct TextLevel {
  std::string name_space;    // as written, escapes undone
  bool hexen_style = false;  // hexen, zdoom or zdoomtranslated: specials carry polyobjects
  std::vector<TextVertex> vertices;
  std::vector<TextLinedef> linedefs;
  std::vector<TextSidedef> sidedefs;
  int sector_count = 0;
  std::vector<TextThing> things;
  // Keys that are no names (such as "1"), kept as unknown keys: how many,
  // and where the first one stands ("line <n>: key '<key>' in <block>").
  int odd_keys = 0;
  std::string first_odd_key;
  bool operator==(const TextLevel &) const = default;
};

// Reads text into *level. On a broken text returns false with *error set to
// "TEXTMAP of <level_name>, line <n>: <what is wrong>" (or "TEXTMAP of
// <level_name>: no namespace statement"); every index in a level read
// without error names an existing record, every vertex lies where node
// lumps can name it.
bool ReadTextmap(std::string_view text, std::string_view level_name, TextLevel *level,
                 std::string *error);

#endif
