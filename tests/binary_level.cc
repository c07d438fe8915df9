/*
 * Loads a WAD's directory as names with their bytes, then treats an entry followed by THINGS as a
 * level's label and decodes the run of map lumps behind it into plain structs. The run is scanned
 * for BEHAVIOR before any lump is decoded, because the record sizes of THINGS and LINEDEFS depend
 * on it. Records are appended in lump order, so a record's place in its vector is the number other
 * lumps use for it. A file whose header or directory does not fit its size gives no levels.
 */
#include "binary_level.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>

namespace {

using Bytes = std::vector<uint8_t>;

int U16(const uint8_t *p) { return p[0] | p[1] << 8; }
int S16(const uint8_t *p) { return static_cast<int16_t>(U16(p)); }
// The high half is made unsigned before the shift: as an int, 0x8000 or more shifted by 16 would
// not fit.
int32_t S32(const uint8_t *p) {
  return static_cast<int32_t>(static_cast<uint32_t>(U16(p)) |
                              static_cast<uint32_t>(U16(p + 2)) << 16);
}
int Side(const uint8_t *p) { return U16(p) == 0xFFFF ? -1 : U16(p); }

// A name of eight characters has no terminating zero, so the length is tested before the byte.
std::string Name(const uint8_t *p) {
  std::string name;
  for (int i = 0; i < 8 && p[i]; i++) name.push_back(static_cast<char>(p[i]));
  return name;
}

struct Entry {
  std::string name;
  Bytes data;
};

// Calls add(record) for every whole record of the lump.
template <typename Add>
void ForRecords(const Bytes &lump, size_t size, Add add) {
  // Leftover bytes are dropped: a lump of 35 bytes with records of 4 yields 8 records, and the
  // last 3 bytes are never read.
  for (size_t at = 0; at + size <= lump.size(); at += size) add(lump.data() + at);
}

void DecodeLinedefs(const Bytes &lump, bool hexen, BinaryLevel &level) {
  ForRecords(lump, hexen ? 16 : 14, [&](const uint8_t *p) {
    BinaryLinedef line;
    line.v1 = U16(p);
    line.v2 = U16(p + 2);
    line.flags = U16(p + 4);
    // Hexen keeps a one-byte special and five argument bytes at 6 to 11, which pushes the sides
    // from 10 and 12 to 12 and 14.
    if (hexen) {
      line.special = p[6];
      for (int i = 0; i < 5; i++) line.args[i] = p[7 + i];
    } else {
      line.special = U16(p + 6);
      line.tag = U16(p + 8);
    }
    line.front = Side(p + (hexen ? 12 : 10));
    line.back = Side(p + (hexen ? 14 : 12));
    level.linedefs.push_back(line);
  });
}

void DecodeThings(const Bytes &lump, bool hexen, BinaryLevel &level) {
  ForRecords(lump, hexen ? 20 : 10, [&](const uint8_t *p) {
    BinaryThing thing;
    if (hexen) {
      thing.tid = U16(p);
      // Stepping over the tid, and later over z, lets both layouts share the offsets below. After
      // both steps p is 4 bytes into the record, so p[10] is byte 14 and the last argument is byte
      // 19 of 20.
      p += 2;
    }
    thing.x = S16(p);
    thing.y = S16(p + 2);
    if (hexen) {
      thing.z = S16(p + 4);
      p += 2;
    }
    thing.angle = S16(p + 4);
    thing.type = U16(p + 6);
    thing.flags = U16(p + 8);
    if (hexen) {
      thing.special = p[10];
      for (int i = 0; i < 5; i++) thing.args[i] = p[11 + i];
    }
    level.things.push_back(thing);
  });
}

void Decode(const std::string &lump_name, const Bytes &lump, bool hexen, BinaryLevel &level) {
  if (lump_name == "VERTEXES") {
    ForRecords(lump, 4, [&](const uint8_t *p) { level.vertices.push_back({S16(p), S16(p + 2)}); });
  } else if (lump_name == "SIDEDEFS") {
    ForRecords(lump, 30, [&](const uint8_t *p) {
      level.sidedefs.push_back({S16(p), S16(p + 2), Name(p + 4), Name(p + 12), Name(p + 20),
                                U16(p + 28)});
    });
  } else if (lump_name == "SECTORS") {
    ForRecords(lump, 26, [&](const uint8_t *p) {
      level.sectors.push_back({S16(p), S16(p + 2), Name(p + 4), Name(p + 12), S16(p + 20),
                               U16(p + 22), U16(p + 24)});
    });
  } else if (lump_name == "LINEDEFS") {
    DecodeLinedefs(lump, hexen, level);
  } else if (lump_name == "THINGS") {
    DecodeThings(lump, hexen, level);
  }
}

std::vector<Entry> ReadEntries(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  Bytes wad((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<Entry> entries;
  if (wad.size() < 12) return entries;
  // Held in 64 bits so that directory + count * 16 cannot overflow in the bounds test.
  const int64_t count = S32(wad.data() + 4), directory = S32(wad.data() + 8);
  if (count < 0 || directory < 0 || directory + count * 16 > static_cast<int64_t>(wad.size()))
    return entries;
  for (int64_t n = 0; n < count; n++) {
    const uint8_t *p = wad.data() + directory + 16 * n;
    const int64_t start = S32(p), size = S32(p + 4);
    // One entry reaching past the end discards the whole directory, not just that entry.
    if (start < 0 || size < 0 || start + size > static_cast<int64_t>(wad.size())) return {};
    entries.push_back({Name(p + 8), Bytes(wad.begin() + start, wad.begin() + start + size)});
  }
  return entries;
}

}  // namespace

std::vector<BinaryLevel> ReadBinaryLevels(const std::string &path) {
  static const std::set<std::string> kMapLumps = {
      "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",     "SSECTORS",
      "NODES",  "SECTORS",  "REJECT",   "BLOCKMAP", "BEHAVIOR", "SCRIPTS"};
  const std::vector<Entry> entries = ReadEntries(path);
  std::vector<BinaryLevel> levels;
  for (size_t n = 0; n + 1 < entries.size(); n++) {
    if (entries[n + 1].name != "THINGS" || kMapLumps.count(entries[n].name)) continue;
    size_t end = n + 1;
    while (end < entries.size() && kMapLumps.count(entries[end].name)) end++;
    BinaryLevel level;
    level.name = entries[n].name;
    for (size_t i = n + 1; i < end; i++) level.hexen |= entries[i].name == "BEHAVIOR";
    for (size_t i = n + 1; i < end; i++) Decode(entries[i].name, entries[i].data, level.hexen, level);
    levels.push_back(std::move(level));
    // The loop's own increment then lands on end, the first entry after this level, which may be
    // the next label.
    n = end - 1;
  }
  return levels;
}
