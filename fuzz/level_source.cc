/*
 * Supplies whole levels as lists of named lumps and turns such a list back into WAD bytes. Made
 * levels are encoded record by record from vertex, line and sector lists, while installed IWADs
 * are read whole and have one level cut out by its marker name. Both paths end in the same
 * SourceLevel form, so a caller can edit lumps by name without knowing where they came from, then
 * assemble them. Numbers are stored low byte first throughout.
 */
#include "level_source.h"

#include <cstdio>
#include <fstream>

namespace {

void Put16(Bytes &out, int value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

void Put32(Bytes &out, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; i++) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Pads a short name with zeros and cuts a long one at eight bytes; a name of exactly eight, such
// as LINEDEFS, gets no terminator.
void PutName(Bytes &out, const std::string &name) {
  for (size_t i = 0; i < 8; i++) out.push_back(i < name.size() ? name[i] : 0);
}

// Has no bounds check: the caller must know that bytes at to at + 3 exist. Each byte is widened to
// unsigned before shifting, so a high top byte never shifts into an int's sign bit.
int32_t Get32(const Bytes &bytes, size_t at) {
  return static_cast<int32_t>(static_cast<uint32_t>(bytes[at]) |
                              static_cast<uint32_t>(bytes[at + 1]) << 8 |
                              static_cast<uint32_t>(bytes[at + 2]) << 16 |
                              static_cast<uint32_t>(bytes[at + 3]) << 24);
}

// start and end index the vertices, right and left the sidedefs; left is -1 on a one-sided line.
struct Line {
  int start, end, right, left;
};

// A level from plain lists; every sidedef i belongs to sector sides[i].
SourceLevel MakeLevel(const std::string &name, const std::vector<std::pair<int, int>> &vertices,
                      const std::vector<Line> &lines, const std::vector<int> &sides,
                      int sector_count, bool hexen, const std::vector<std::pair<int, int>> &spots) {
  SourceLevel level{name, {}};
  Bytes things, linedefs, sidedefs, vertexes, sectors;
  for (auto [x, y] : spots) {
    // The Hexen record is seven 16-bit values and six single bytes, 20 in all; the Doom one is
    // five values, 10 bytes.
    if (hexen) {
      Put16(things, 0);
      Put16(things, x);
      Put16(things, y);
      Put16(things, 0);
      Put16(things, 0);
      Put16(things, 3001);
      Put16(things, 7);
      for (int i = 0; i < 6; i++) things.push_back(0);
    } else {
      for (int v : {x, y, 0, 1, 7}) Put16(things, v);
    }
  }
  for (const Line &line : lines) {
    Put16(linedefs, line.start);
    Put16(linedefs, line.end);
    Put16(linedefs, line.left < 0 ? 1 : 4);
    if (hexen) {
      // Six single bytes stand where the Doom layout has two 16-bit values, making the record 16
      // bytes instead of 14.
      for (int i = 0; i < 6; i++) linedefs.push_back(0);
    } else {
      Put16(linedefs, 0);
      Put16(linedefs, 0);
    }
    Put16(linedefs, line.right);
    // A left of -1 is stored as FF FF, the format's mark for no sidedef.
    Put16(linedefs, line.left);
  }
  for (int sector : sides) {
    Put16(sidedefs, 0);
    Put16(sidedefs, 0);
    PutName(sidedefs, "-");
    PutName(sidedefs, "-");
    PutName(sidedefs, "WALL");
    Put16(sidedefs, sector);
  }
  for (auto [x, y] : vertices) {
    Put16(vertexes, x);
    Put16(vertexes, y);
  }
  for (int i = 0; i < sector_count; i++) {
    Put16(sectors, 0);
    Put16(sectors, 128);
    PutName(sectors, "FLOOR");
    PutName(sectors, "CEIL");
    Put16(sectors, 160);
    Put16(sectors, 0);
    Put16(sectors, 0);
  }
  level.lumps = {{"THINGS", things},     {"LINEDEFS", linedefs}, {"SIDEDEFS", sidedefs},
                 {"VERTEXES", vertexes}, {"SECTORS", sectors}};
  // This lump is what marks a level as Hexen format, so it has to accompany the larger records
  // above.
  if (hexen) level.lumps.push_back({"BEHAVIOR", Bytes(16, 0)});
  return level;
}

// The walls run clockwise, which puts the room on the right side of each line, where its sidedef
// is.
SourceLevel SquareRoom() {
  return MakeLevel("MAP01", {{0, 0}, {0, 256}, {256, 256}, {256, 0}},
                   {{0, 1, 0, -1}, {1, 2, 1, -1}, {2, 3, 2, -1}, {3, 0, 3, -1}}, {0, 0, 0, 0}, 1,
                   false, {{128, 128}});
}

// A room with a square pillar of another sector in it, joined by two-sided
// lines, and a diagonal wall cutting one corner.
SourceLevel RoomWithPillar(bool hexen) {
  return MakeLevel(
      hexen ? "MAP03" : "MAP02",
      {{0, 0}, {0, 512}, {448, 512}, {512, 448}, {512, 0}, {192, 192}, {192, 320}, {320, 320},
       {320, 192}},
      {{0, 1, 0, -1}, {1, 2, 1, -1}, {2, 3, 2, -1}, {3, 4, 3, -1}, {4, 0, 4, -1},
       {5, 6, 5, 6}, {6, 7, 7, 8}, {7, 8, 9, 10}, {8, 5, 11, 12}},
      {0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0}, 2, hexen, {{256, 256}});
}

bool ReadFile(const std::string &path, Bytes &bytes) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return false;
  bytes.resize(static_cast<size_t>(file.tellg()));
  file.seekg(0);
  return static_cast<bool>(file.read(reinterpret_cast<char *>(bytes.data()),
                                     static_cast<std::streamsize>(bytes.size())));
}

// Cuts one level out of an IWAD: its marker and the map lumps after it.
bool CutLevel(const Bytes &wad, const std::string &name, SourceLevel &level) {
  if (wad.size() < 12) return false;
  int32_t count = Get32(wad, 4), dir = Get32(wad, 8);
  // Negative values are refused before the casts, which would make them huge. Widening before the
  // sum avoids 32-bit overflow: 3 entries at offset 100 need 148 bytes.
  if (count < 0 || dir < 0 || size_t(dir) + size_t(count) * 16 > wad.size()) return false;
  auto entry_name = [&](int32_t i) {
    std::string text;
    for (size_t c = 0; c < 8 && wad[dir + 16 * i + 8 + c]; c++) text += char(wad[dir + 16 * i + 8 + c]);
    return text;
  };
  static const char *const kMapLumps[] = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",
                                          "SSECTORS", "NODES", "SECTORS", "REJECT", "BLOCKMAP"};
  for (int32_t i = 0; i < count; i++) {
    if (entry_name(i) != name) continue;
    level = {name, {}};
    for (int32_t j = i + 1; j < count; j++) {
      std::string lump = entry_name(j);
      bool known = false;
      for (const char *map_lump : kMapLumps) known = known || lump == map_lump;
      // The first name outside the list, usually the next level's marker, ends this level.
      if (!known) break;
      int32_t start = Get32(wad, dir + 16 * j), length = Get32(wad, dir + 16 * j + 4);
      // Returning here can leave level half filled, so the caller must discard it on false.
      if (start < 0 || length < 0 || size_t(start) + size_t(length) > wad.size()) return false;
      level.lumps.push_back({lump, Bytes(wad.begin() + start, wad.begin() + start + length)});
    }
    return true;
  }
  return false;
}

}  // namespace

std::vector<SourceLevel> LoadSourceLevels() {
  // The made levels come first and are always there, so the list is never empty and a caller may
  // take an index modulo its size. That index depends on the installed IWADs: 4 picks entry 1 of
  // three levels but entry 4 of six.
  std::vector<SourceLevel> levels = {SquareRoom(), RoomWithPillar(false), RoomWithPillar(true)};
  // The smallest levels of each IWAD keep the fuzzer's pace up.
  const struct {
    const char *file;
    const char *level;
  } kReal[] = {{"freedm.wad", "MAP12"}, {"freedoom2.wad", "MAP30"}, {"freedoom1.wad", "E2M8"}};
  for (const auto &real : kReal) {
    Bytes wad;
    SourceLevel level;
    if (ReadFile(std::string("/usr/share/games/doom/") + real.file, wad) &&
        CutLevel(wad, real.level, level))
      levels.push_back(std::move(level));
  }
  return levels;
}

// The pointer goes into level.lumps, so adding or removing lumps can invalidate it.
NamedLump *FindLump(SourceLevel &level, const std::string &name) {
  for (NamedLump &lump : level.lumps)
    if (lump.name == name) return &lump;
  return nullptr;
}

// Lays out a 12-byte header, the lump data, then the directory. SquareRoom has 10 + 56 + 120 + 16
// + 26 = 228 data bytes, so its directory starts at 240.
Bytes AssembleWad(const SourceLevel &level) {
  std::vector<const NamedLump *> entries;
  NamedLump marker{level.name, {}};
  entries.push_back(&marker);
  for (const NamedLump &lump : level.lumps) entries.push_back(&lump);

  Bytes out{'P', 'W', 'A', 'D'};
  size_t data_size = 0;
  for (const NamedLump *lump : entries) data_size += lump->data.size();
  Put32(out, static_cast<int32_t>(entries.size()));
  Put32(out, static_cast<int32_t>(12 + data_size));
  for (const NamedLump *lump : entries) out.insert(out.end(), lump->data.begin(), lump->data.end());
  int32_t start = 12;
  // Must visit the lumps in the order their data was written, since start is only a running sum.
  // The empty marker shares its offset with the first lump.
  for (const NamedLump *lump : entries) {
    Put32(out, start);
    Put32(out, static_cast<int32_t>(lump->data.size()));
    PutName(out, lump->name);
    start += static_cast<int32_t>(lump->data.size());
  }
  return out;
}
