// Test helpers for building WAD files in code and reading written ones back.
//
//   TestHost host;
//   TestWad wad(host);
//   TestLevel *map01 = LoadFixtureLevel(wad, SquareRoom());   // test_wad.h
//   ASSERT_TRUE(map01);
//   ...
//   WadImage out = ReadWadFile(path);
//   EXPECT_EQ(EntryNames(out), (std::vector<std::string>{"MAP01", "THINGS", ...}));
//
// Record builders write the little-endian map formats field by field, so a
// test states the values and not the bytes.
#ifndef TARVIK_TESTS_WAD_FIXTURE_H
#define TARVIK_TESTS_WAD_FIXTURE_H

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "wad/level_lumps.h"
#include "wad/wad_reader.h"

using Bytes = std::vector<uint8_t>;

struct FixtureLump {
  std::string name;
  Bytes data;
};

// Little-endian appenders.
void Put16(Bytes &out, int value);
void Put32(Bytes &out, int32_t value);
void PutName(Bytes &out, const std::string &name);  // 8 bytes, NUL padded

// A whole WAD: header, the lumps' data in order, then the directory.
Bytes MakeWad(const std::vector<FixtureLump> &lumps, bool iwad = false);

// Writes bytes to a new file under the test temp folder and returns its
// path. The files are removed when the test program ends.
std::string WriteTempFile(const Bytes &bytes, const std::string &suffix = ".wad");
std::string WriteTempWad(const std::vector<FixtureLump> &lumps, bool iwad = false);
// A fresh path in the temp folder; nothing is created there.
std::string TempPath(const std::string &suffix = ".wad");

// Map records, one call per record; Records() joins them into lump data.
Bytes VertexRecord(int x, int y);
Bytes SectorRecord(int floor_h, int ceil_h, const std::string &floor_tex = "FLOOR",
                   const std::string &ceil_tex = "CEIL", int light = 160,
                   int special = 0, int tag = 0);
Bytes SidedefRecord(int sector, const std::string &middle = "WALL", int x_offset = 0,
                    int y_offset = 0, const std::string &upper = "-",
                    const std::string &lower = "-");
// Doom linedef, 14 bytes. A side of -1 is written as 0xFFFF (no side).
Bytes LinedefRecord(int start, int end, int right, int left = -1, int flags = 1,
                    int type = 0, int tag = 0);
// Hexen linedef, 16 bytes.
Bytes HexenLinedefRecord(int start, int end, int right, int left = -1, int flags = 1,
                         int special = 0, std::initializer_list<int> args = {});
// Hexen thing, 20 bytes.
Bytes HexenThingRecord(int x, int y, int type, int angle = 0, int tid = 0,
                       int z = 0, int flags = 7, int special = 0,
                       std::initializer_list<int> args = {});
Bytes Records(std::initializer_list<Bytes> records);

// The lumps of a one-sector square room (Doom format, no nodes), marker
// first: LEVEL, THINGS (empty), LINEDEFS, SIDEDEFS, VERTEXES, SECTORS.
std::vector<FixtureLump> SquareRoom(const std::string &level = "MAP01", int size = 256);

// A wall of a drawn level: vertex numbers and sidedef numbers (-1: none).
struct FixtureWall {
  int start, end, right, left;
};

// A Doom-format level MAP01 without nodes, drawn from vertices and walls;
// sidedef i faces sector sides[i]. Two-sided walls get the two-sided flag.
std::vector<FixtureLump> DrawnLevel(const std::vector<std::pair<int, int>> &vertices,
                                    const std::vector<FixtureWall> &walls, const std::vector<int> &sides,
                                    int sectors);

// A written WAD read back.
struct WadEntry {
  std::string name;
  int32_t start = 0;
  int32_t length = 0;
  Bytes data;
};
struct WadImage {
  std::string magic;  // "IWAD" or "PWAD"
  int32_t num_entries = 0;
  int32_t dir_start = 0;
  std::vector<WadEntry> entries;
  int64_t file_size = 0;
};
// Reads path as a WAD; adds a test failure when it is not a sound one.
WadImage ReadWadFile(const std::string &path);
std::vector<std::string> EntryNames(const WadImage &image);
// The first entry of that name, or none.
const WadEntry *FindEntry(const WadImage &image, const std::string &name);

// A fresh folder for outputs, removed with everything in it at the end:
// a run that leaves a temporary file behind shows in its listing.
struct TempFolder {
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder &) = delete;
  TempFolder &operator=(const TempFolder &) = delete;
  std::string File(const std::string &name) const;
  // The names in the folder, sorted.
  std::vector<std::string> Listing() const;
  std::string path;
};

bool FileExists(const std::string &path);
// The whole file; empty when it cannot be read.
Bytes ReadFileBytes(const std::string &path);

// Definitions (the test program is built from *_test.cc files only, so the
// fixture lives in this header).

namespace wad_fixture_detail {

// The folder of this process's temporary files. A death test's child,
// which also runs the exit handlers, names another (empty) folder, so it
// removes nothing of its parent's.
inline std::string ProcessFolder() {
  return ::testing::TempDir() + "tarvik_fixture_" + std::to_string(getpid());
}

inline void RemoveProcessFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(ProcessFolder(), ignored);
}

inline int32_t Get32(const Bytes &bytes, size_t at) {
  return static_cast<int32_t>(static_cast<uint32_t>(bytes[at]) |
                              static_cast<uint32_t>(bytes[at + 1]) << 8 |
                              static_cast<uint32_t>(bytes[at + 2]) << 16 |
                              static_cast<uint32_t>(bytes[at + 3]) << 24);
}

inline void PutArgs(Bytes &out, std::initializer_list<int> args) {
  size_t n = 0;
  for (int arg : args) {
    if (n++ == 5) break;
    out.push_back(static_cast<uint8_t>(arg));
  }
  for (; n < 5; n++) out.push_back(0);
}

}  // namespace wad_fixture_detail

inline void Put16(Bytes &out, int value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

inline void Put32(Bytes &out, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; i++) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void PutName(Bytes &out, const std::string &name) {
  for (size_t i = 0; i < 8; i++) out.push_back(i < name.size() ? name[i] : 0);
}

inline Bytes MakeWad(const std::vector<FixtureLump> &lumps, bool iwad) {
  Bytes out{static_cast<uint8_t>(iwad ? 'I' : 'P'), 'W', 'A', 'D'};
  int32_t data_size = 0;
  for (const auto &lump : lumps) data_size += static_cast<int32_t>(lump.data.size());
  Put32(out, static_cast<int32_t>(lumps.size()));
  Put32(out, 12 + data_size);
  for (const auto &lump : lumps) out.insert(out.end(), lump.data.begin(), lump.data.end());
  int32_t start = 12;
  for (const auto &lump : lumps) {
    Put32(out, start);
    Put32(out, static_cast<int32_t>(lump.data.size()));
    PutName(out, lump.name);
    start += static_cast<int32_t>(lump.data.size());
  }
  return out;
}

// The name is reserved by a file the system makes unique (mkstemp), the
// path is that name with the suffix, not yet made. The first call makes the
// process's folder and has it removed, with everything in it, at exit.
inline std::string TempPath(const std::string &suffix) {
  const std::string folder = wad_fixture_detail::ProcessFolder();
  if (mkdir(folder.c_str(), 0700) == 0) std::atexit(wad_fixture_detail::RemoveProcessFolder);
  std::string reserved = folder + "/XXXXXX";
  int fd = mkstemp(reserved.data());
  EXPECT_GE(fd, 0) << "cannot make a temporary file in " << folder;
  if (fd >= 0) close(fd);
  return reserved + (suffix.empty() ? "_" : suffix);
}

inline std::string WriteTempFile(const Bytes &bytes, const std::string &suffix) {
  std::string path = TempPath(suffix);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char *>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  EXPECT_TRUE(file.good()) << "cannot write " << path;
  return path;
}

inline std::string WriteTempWad(const std::vector<FixtureLump> &lumps, bool iwad) {
  return WriteTempFile(MakeWad(lumps, iwad));
}

inline Bytes VertexRecord(int x, int y) {
  Bytes out;
  Put16(out, x);
  Put16(out, y);
  return out;
}

inline Bytes SectorRecord(int floor_h, int ceil_h, const std::string &floor_tex,
                   const std::string &ceil_tex, int light, int special, int tag) {
  Bytes out;
  Put16(out, floor_h);
  Put16(out, ceil_h);
  PutName(out, floor_tex);
  PutName(out, ceil_tex);
  Put16(out, light);
  Put16(out, special);
  Put16(out, tag);
  return out;
}

inline Bytes SidedefRecord(int sector, const std::string &middle, int x_offset, int y_offset,
                    const std::string &upper, const std::string &lower) {
  Bytes out;
  Put16(out, x_offset);
  Put16(out, y_offset);
  PutName(out, upper);
  PutName(out, lower);
  PutName(out, middle);
  Put16(out, sector);
  return out;
}

inline Bytes LinedefRecord(int start, int end, int right, int left, int flags, int type, int tag) {
  Bytes out;
  Put16(out, start);
  Put16(out, end);
  Put16(out, flags);
  Put16(out, type);
  Put16(out, tag);
  Put16(out, right);
  Put16(out, left);
  return out;
}

inline Bytes HexenLinedefRecord(int start, int end, int right, int left, int flags, int special,
                         std::initializer_list<int> args) {
  Bytes out;
  Put16(out, start);
  Put16(out, end);
  Put16(out, flags);
  out.push_back(static_cast<uint8_t>(special));
  wad_fixture_detail::PutArgs(out, args);
  Put16(out, right);
  Put16(out, left);
  return out;
}

inline Bytes HexenThingRecord(int x, int y, int type, int angle, int tid, int z, int flags,
                       int special, std::initializer_list<int> args) {
  Bytes out;
  Put16(out, tid);
  Put16(out, x);
  Put16(out, y);
  Put16(out, z);
  Put16(out, angle);
  Put16(out, type);
  Put16(out, flags);
  out.push_back(static_cast<uint8_t>(special));
  wad_fixture_detail::PutArgs(out, args);
  return out;
}

inline Bytes Records(std::initializer_list<Bytes> records) {
  Bytes out;
  for (const auto &record : records) out.insert(out.end(), record.begin(), record.end());
  return out;
}

inline std::vector<FixtureLump> SquareRoom(const std::string &level, int size) {
  return {
      {level, {}},
      {"THINGS", {}},
      {"LINEDEFS", Records({LinedefRecord(0, 1, 0), LinedefRecord(1, 2, 1),
                            LinedefRecord(2, 3, 2), LinedefRecord(3, 0, 3)})},
      {"SIDEDEFS", Records({SidedefRecord(0), SidedefRecord(0), SidedefRecord(0),
                            SidedefRecord(0)})},
      // Clockwise seen from above, so the room lies on the right of every line.
      {"VERTEXES", Records({VertexRecord(0, 0), VertexRecord(0, size),
                            VertexRecord(size, size), VertexRecord(size, 0)})},
      {"SECTORS", SectorRecord(0, 128)},
  };
}

inline std::vector<FixtureLump> DrawnLevel(const std::vector<std::pair<int, int>> &vertices,
                                           const std::vector<FixtureWall> &walls,
                                           const std::vector<int> &sides, int sectors) {
  Bytes vertex_data, line_data, side_data, sector_data;
  auto append = [](Bytes &to, const Bytes &record) { to.insert(to.end(), record.begin(), record.end()); };
  for (auto [x, y] : vertices) append(vertex_data, VertexRecord(x, y));
  for (const FixtureWall &wall : walls)
    append(line_data, LinedefRecord(wall.start, wall.end, wall.right, wall.left, wall.left < 0 ? 1 : 4));
  for (int sector : sides) append(side_data, SidedefRecord(sector));
  for (int i = 0; i < sectors; i++) append(sector_data, SectorRecord(0, 128));
  return {{"MAP01", {}},          {"THINGS", {}},           {"LINEDEFS", line_data},
          {"SIDEDEFS", side_data}, {"VERTEXES", vertex_data}, {"SECTORS", sector_data}};
}

inline WadImage ReadWadFile(const std::string &path) {
  WadImage image;
  std::ifstream file(path, std::ios::binary);
  Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  image.file_size = static_cast<int64_t>(bytes.size());
  if (bytes.size() < 12) {
    ADD_FAILURE() << path << " is too short for a WAD header";
    return image;
  }
  image.magic.assign(bytes.begin(), bytes.begin() + 4);
  image.num_entries = wad_fixture_detail::Get32(bytes, 4);
  image.dir_start = wad_fixture_detail::Get32(bytes, 8);
  int64_t dir_end = int64_t{image.dir_start} + int64_t{image.num_entries} * 16;
  if (image.num_entries < 0 || image.dir_start < 0 || dir_end > image.file_size) {
    ADD_FAILURE() << path << " has a directory outside the file";
    return image;
  }
  for (int32_t i = 0; i < image.num_entries; i++) {
    size_t at = static_cast<size_t>(image.dir_start) + 16 * static_cast<size_t>(i);
    WadEntry entry;
    entry.start = wad_fixture_detail::Get32(bytes, at);
    entry.length = wad_fixture_detail::Get32(bytes, at + 4);
    for (size_t c = 0; c < 8 && bytes[at + 8 + c] != 0; c++)
      entry.name.push_back(static_cast<char>(bytes[at + 8 + c]));
    if (entry.start < 0 || entry.length < 0 ||
        int64_t{entry.start} + entry.length > image.file_size) {
      ADD_FAILURE() << "entry " << entry.name << " lies outside " << path;
    } else {
      entry.data.assign(bytes.begin() + entry.start, bytes.begin() + entry.start + entry.length);
    }
    image.entries.push_back(std::move(entry));
  }
  return image;
}

inline std::vector<std::string> EntryNames(const WadImage &image) {
  std::vector<std::string> names;
  for (const auto &entry : image.entries) names.push_back(entry.name);
  return names;
}

inline const WadEntry *FindEntry(const WadImage &image, const std::string &name) {
  for (const auto &entry : image.entries)
    if (entry.name == name) return &entry;
  return nullptr;
}

inline TempFolder::TempFolder() : path(TempPath(".d")) { std::filesystem::create_directory(path); }

inline TempFolder::~TempFolder() { std::filesystem::remove_all(path); }

inline std::string TempFolder::File(const std::string &name) const { return path + "/" + name; }

inline std::vector<std::string> TempFolder::Listing() const {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(path))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

inline bool FileExists(const std::string &path) {
  std::ifstream file(path);
  return file.good();
}

inline Bytes ReadFileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

#endif
