// The in-memory WAD directory: one open input, its entries, and its levels.
#ifndef TARVIK_WAD_WAD_FILE_H
#define TARVIK_WAD_WAD_FILE_H

#include <cstdint>
#include <cstdio>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

enum LumpFlag : int32_t {
  IsLevelMarker = 0x1,
  IsGLMarker = 0x2,
  CopyFromInput = 0x4,
  SkipOnWrite = 0x8,
  IsTextLevel = 0x10,  // a UDMF level: TEXTMAP and its lumps, in file order, up to ENDMAP
  LoadOnRead = 0x100,
};

struct Lump;
// Lists own their lumps; a lump never moves once it is in a list (moving
// between lists is done by splicing), so Lump pointers stay valid.
using LumpList = std::list<Lump>;

// One directory entry. The level code reads `length` and `data`
// (data.size() == length whenever the data is in memory).
struct Lump {
  std::string name;
  int32_t start = -1;      // offset in the input file; -1 for an entry the build made
  int32_t out_start = -1;  // offset in the output file, once laid out
  int32_t length = 0;
  int32_t flags = 0;
  std::vector<uint8_t> data;
  // Room reserved in `data` beyond `length`, so that writers can add one
  // record at a time without a reallocation per record.
  int32_t spare = 0;
  LumpList level_lumps;         // a level marker's lumps
  LumpList gl_lumps;            // a GL marker's lumps
  Lump *gl_marker = nullptr;    // a level marker's GL marker, once made
};

extern const char *const LevelLumpNames[12];
extern const char *const GLLumpNames[5];

struct FileCloser {
  void operator()(std::FILE *file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// The output being written: a temporary file beside the destination, which
// replaces the destination only once it is complete. Until then the
// destination (which may be the input itself) is never touched; an output
// dropped before completion takes its temporary file with it.
struct PendingOutput {
  PendingOutput() = default;
  PendingOutput(PendingOutput &&other) noexcept { *this = std::move(other); }
  PendingOutput &operator=(PendingOutput &&other) noexcept {
    if (this != &other) {
      Discard();
      file = std::move(other.file);
      temp_path = std::move(other.temp_path);
      trouble = std::move(other.trouble);
      other.temp_path.clear();
    }
    return *this;
  }
  ~PendingOutput() { Discard(); }

  // Closes and removes the temporary file, if any.
  void Discard() {
    file.reset();
    if (!temp_path.empty()) std::remove(temp_path.c_str());
    temp_path.clear();
    trouble.clear();
  }

  FileHandle file;
  std::string temp_path;
  std::string trouble;  // the first thing that went wrong while writing, or empty
};

// One run's WAD: the open input, its entries and levels, and the output.
struct WadFile {
  int wad_kind = 0;  // 0 IWAD, 1 PWAD
  int32_t num_entries = 0;
  int32_t dir_start = 0;
  LumpList directory;
  Lump *current_level = nullptr;
  std::vector<std::string> level_names;
  std::vector<std::string> text_level_names;  // the level names that open a TEXTMAP
  FileHandle input_file;
  int64_t input_size = 0;
  PendingOutput output;
};

// Reads count bytes at offset of the input straight from its file: one
// call per lump, where a seek and a read through the stream took two and
// emptied its buffer. False when fewer bytes are there.
bool ReadInputAt(const WadFile &wad, int64_t offset, void *bytes, size_t count);

#endif
