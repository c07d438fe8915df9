/*
 * Turns one Doom-layout level of a WAD into plain records and back. Reading loads the whole file,
 * copies the level's lumps into a map by name, then decodes each lump in fixed-size steps. Writing
 * encodes the same records into six lumps and hands them to WriteWad. Both directions go through
 * CheckFields: the reader after decoding, the writer before it encodes anything. The field order
 * of each read loop must match that of its write loop, or a level would change on its way through.
 */
#include "doom_level_io.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "wad_assembler.h"

namespace {

using Bytes = std::vector<uint8_t>;

int U16(const Bytes &d, size_t at) { return d[at] | d[at + 1] << 8; }
// The cast folds the upper half of the range to negatives: bytes FF FF read as 65535 by U16 and as
// -1 here.
int S16(const Bytes &d, size_t at) { return static_cast<int16_t>(U16(d, at)); }
// The halves are joined as unsigned, so a set top bit does not overflow an int. The 64-bit result
// lets callers add offsets and lengths without wrapping.
int64_t S32(const Bytes &d, size_t at) {
  return static_cast<int32_t>(static_cast<uint32_t>(U16(d, at)) |
                              static_cast<uint32_t>(U16(d, at + 2)) << 16);
}

// Keeps all eight bytes, even those after a zero, so that a texture name is written back
// unchanged.
std::array<char, 8> Name8(const Bytes &d, size_t at) {
  std::array<char, 8> name;
  std::memcpy(name.data(), &d[at], 8);
  return name;
}

// A name of full length, such as SIDEDEFS, has no zero byte; find then gives npos and substr keeps
// all eight characters.
std::string LumpName(const Bytes &d, size_t at) {
  std::string name(reinterpret_cast<const char *>(&d[at]), 8);
  return name.substr(0, name.find('\0'));
}

// The lumps that follow a level label, up to the next one that is not a
// map lump.
bool FindLevelLumps(const Bytes &file, const std::string &level,
                    std::map<std::string, Bytes> &lumps, std::string &error) {
  // The size test comes first, because the tag and the two header numbers read below lie in the
  // first 12 bytes.
  if (file.size() < 12 || (std::memcmp(file.data(), "IWAD", 4) && std::memcmp(file.data(), "PWAD", 4))) {
    error = "not a WAD file";
    return false;
  }
  int64_t count = S32(file, 4), dir = S32(file, 8);
  if (count < 0 || dir < 0 || dir + 16 * count > static_cast<int64_t>(file.size())) {
    error = "the WAD directory lies outside the file";
    return false;
  }
  static const char *kMapLumps[] = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS",
                                    "NODES",  "SECTORS",  "REJECT",   "BLOCKMAP", "BEHAVIOR"};
  for (int64_t i = 0; i < count; i++) {
    // A directory entry is 16 bytes: start at 0, length at 4, name at 8. The first label that
    // matches decides the result, whatever follows it.
    if (LumpName(file, dir + 16 * i + 8) != level) continue;
    for (int64_t j = i + 1; j < count; j++) {
      size_t at = dir + 16 * j;
      std::string name = LumpName(file, at + 8);
      bool map_lump = false;
      for (const char *known : kMapLumps) map_lump |= name == known;
      // The next level's label, for one, ends the run, so lumps of a later level are not mixed in.
      if (!map_lump) break;
      int64_t start = S32(file, at), length = S32(file, at + 4);
      if (start < 0 || length < 0 || start + length > static_cast<int64_t>(file.size())) {
        error = "lump " + name + " lies outside the file";
        return false;
      }
      // If a lump name repeats within the level, the later one replaces the earlier.
      lumps[name] = Bytes(file.begin() + start, file.begin() + start + length);
    }
    return true;
  }
  error = "no level " + level + " in the WAD";
  return false;
}

// Low byte first, as U16 reads it. Signed and unsigned values share this path: -1 and 65535 both
// give FF FF, and the reader picks the meaning.
void Put16(Bytes &out, int value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

void PutName(Bytes &out, const char *name, size_t length) {
  for (size_t i = 0; i < 8; i++) out.push_back(i < length ? static_cast<uint8_t>(name[i]) : 0);
}

bool FitsSigned(int v) { return v >= -32768 && v <= 32767; }
bool FitsIndex(int v, size_t count) { return v >= 0 && static_cast<size_t>(v) < count; }

// Checks every number against its 16-bit field and every reference against
// the records it names.
bool CheckFields(const DoomLevel &level, std::string &error) {
  auto fail = [&](const std::string &what) {
    error = what;
    return false;
  };
  // Indices are 16 bits wide, so 65536 vertices can still be named, as 0 to 65535. Sidedefs stop
  // one earlier because index 65535 is kNoSide.
  if (level.vertices.size() > 65536) return fail("more than 65536 vertices");
  if (level.sidedefs.size() > 65535) return fail("more than 65535 sidedefs");
  if (level.sectors.size() > 65535) return fail("more than 65535 sectors");
  if (level.linedefs.size() > 65535) return fail("more than 65535 linedefs");
  for (const DoomVertex &v : level.vertices)
    if (!FitsSigned(v.x) || !FitsSigned(v.y))
      return fail("vertex (" + std::to_string(v.x) + "," + std::to_string(v.y) +
                  ") lies outside -32768..32767");
  for (const DoomThing &t : level.things)
    if (!FitsSigned(t.x) || !FitsSigned(t.y)) return fail("a thing lies outside -32768..32767");
  for (const DoomLinedef &l : level.linedefs) {
    if (!FitsIndex(l.start, level.vertices.size()) || !FitsIndex(l.end, level.vertices.size()))
      return fail("a linedef names a missing vertex");
    // kNoSide is let through before the range test; the limit on sidedefs above keeps it from also
    // being a real index.
    for (int side : l.side)
      if (side != kNoSide && !FitsIndex(side, level.sidedefs.size()))
        return fail("a linedef names a missing sidedef");
  }
  for (const DoomSidedef &s : level.sidedefs)
    if (!FitsIndex(s.sector, level.sectors.size())) return fail("a sidedef names a missing sector");
  return true;
}

}  // namespace

bool ReadDoomLevel(const std::string &wad_path, const std::string &name, DoomLevel &level,
                   std::string &error) {
  std::ifstream in(wad_path, std::ios::binary);
  if (!in) {
    error = "cannot open " + wad_path;
    return false;
  }
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::map<std::string, Bytes> lumps;
  if (!FindLevelLumps(file, name, lumps, error)) return false;
  if (lumps.count("BEHAVIOR")) {
    error = name + " is in the Hexen layout; only the Doom layout is supported";
    return false;
  }
  // Once this has passed, the lookups by [] below find existing entries and do not quietly add
  // empty ones.
  for (const char *needed : {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SECTORS"})
    if (!lumps.count(needed)) {
      error = name + " lacks " + needed;
      return false;
    }
  // Failures above leave the caller's level untouched. If CheckFields fails below, it holds the
  // rejected records.
  level = DoomLevel();
  const Bytes &things = lumps["THINGS"], &lines = lumps["LINEDEFS"], &sides = lumps["SIDEDEFS"];
  const Bytes &vertices = lumps["VERTEXES"], &sectors = lumps["SECTORS"];
  // Steps over whole records only, so a partial one at the end is dropped: 25 bytes give two
  // things.
  for (size_t at = 0; at + 10 <= things.size(); at += 10)
    level.things.push_back({S16(things, at), S16(things, at + 2), S16(things, at + 4),
                            U16(things, at + 6), U16(things, at + 8)});
  // Sides are read unsigned so that FF FF becomes 65535 and equals kNoSide; read signed, it would
  // be -1 and fail the index check.
  for (size_t at = 0; at + 14 <= lines.size(); at += 14)
    level.linedefs.push_back({U16(lines, at), U16(lines, at + 2), U16(lines, at + 4),
                              U16(lines, at + 6), U16(lines, at + 8),
                              {U16(lines, at + 10), U16(lines, at + 12)}});
  // 30 bytes: two offsets, three names of eight bytes in the order upper, lower, middle, then the
  // sector.
  for (size_t at = 0; at + 30 <= sides.size(); at += 30)
    level.sidedefs.push_back({S16(sides, at), S16(sides, at + 2), Name8(sides, at + 4),
                              Name8(sides, at + 12), Name8(sides, at + 20), U16(sides, at + 28)});
  for (size_t at = 0; at + 4 <= vertices.size(); at += 4)
    level.vertices.push_back({S16(vertices, at), S16(vertices, at + 2)});
  for (size_t at = 0; at + 26 <= sectors.size(); at += 26) {
    DoomSector sector;
    std::memcpy(sector.data(), &sectors[at], 26);
    level.sectors.push_back(sector);
  }
  // Coordinates read through S16 always fit, so what can fail here is a count or a reference to a
  // missing record.
  if (!CheckFields(level, error)) {
    error = name + ": " + error;
    return false;
  }
  return true;
}

bool WriteDoomLevelWad(const std::string &wad_path, const std::string &name,
                       const DoomLevel &level, std::string &error) {
  // Checked before the file is touched, so a rejected level writes nothing.
  if (!CheckFields(level, error)) return false;
  // Sized up front, so the references taken into its elements below stay valid. The first lump is
  // the label and gets no data; the reader looks for the others after it.
  std::vector<WadLump> lumps(6);
  lumps[0].name = name;
  // The assignment yields the element itself, so the reference is to the data of the stored lump,
  // not of a temporary.
  Bytes &things = (lumps[1] = {"THINGS", {}}).data;
  for (const DoomThing &t : level.things)
    for (int v : {t.x, t.y, t.angle, t.type, t.flags}) Put16(things, v);
  Bytes &lines = (lumps[2] = {"LINEDEFS", {}}).data;
  for (const DoomLinedef &l : level.linedefs)
    for (int v : {l.start, l.end, l.flags, l.special, l.tag, l.side[0], l.side[1]}) Put16(lines, v);
  Bytes &sides = (lumps[3] = {"SIDEDEFS", {}}).data;
  for (const DoomSidedef &s : level.sidedefs) {
    Put16(sides, s.x_offset);
    Put16(sides, s.y_offset);
    // The same order as the reader's offsets 4, 12 and 20.
    for (const auto *texture : {&s.upper, &s.lower, &s.middle}) PutName(sides, texture->data(), 8);
    Put16(sides, s.sector);
  }
  Bytes &vertices = (lumps[4] = {"VERTEXES", {}}).data;
  for (const DoomVertex &v : level.vertices) {
    Put16(vertices, v.x);
    Put16(vertices, v.y);
  }
  Bytes &sectors = (lumps[5] = {"SECTORS", {}}).data;
  for (const DoomSector &s : level.sectors) sectors.insert(sectors.end(), s.begin(), s.end());

  if (!WriteWad(wad_path, lumps)) {
    error = "cannot write " + wad_path;
    return false;
  }
  return true;
}
