#include "wad/wad_reader.h"

#include <cerrno>
#include <cstring>
#include <iterator>

#include "base/report.h"
#include "base/text.h"
#include "wad/progress_display.h"
#include "wad/wad_file.h"
#include "wad/wad_names.h"
#include "wad/wad_writer.h"

const char *const LevelLumpNames[12] = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES",
                                        "SEGS", "SSECTORS", "NODES", "SECTORS",
                                        "REJECT", "BLOCKMAP", "BEHAVIOR", "SCRIPTS"};
const char *const GLLumpNames[5] = {"GL_VERT", "GL_SEGS", "GL_SSECT", "GL_NODES", "GL_PVS"};

WadFile &TheWad() {
  static WadFile wad;
  return wad;
}

namespace {

constexpr int kHeaderSize = 12;
constexpr int kDirEntrySize = 16;

int lump_progress = 0;

int32_t GetInt32(const uint8_t *bytes) {
  return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) |
                              static_cast<uint32_t>(bytes[1]) << 8 |
                              static_cast<uint32_t>(bytes[2]) << 16 |
                              static_cast<uint32_t>(bytes[3]) << 24);
}

// Why a read came up short: at the end of the file the system has no error
// to tell, so say what happened instead.
std::string ReadFailureText(std::FILE *file) {
  if (std::feof(file)) return "unexpected end of file";
  return std::strerror(errno);
}

int64_t MeasureFile(std::FILE *file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return 0;
  long size = std::ftell(file);
  std::rewind(file);
  return size < 0 ? 0 : size;
}

bool ParseWadHeader(const char *path) {
  WadFile &wad = TheWad();
  uint8_t header[kHeaderSize];
  if (std::fread(header, 1, kHeaderSize, wad.input_file.get()) != kHeaderSize) {
    Comms().error_text = FormatText("Trouble reading wad header for %s : %s", path,
                                    ReadFailureText(wad.input_file.get()).c_str());
    return false;
  }
  if ((header[0] != 'I' && header[0] != 'P') || header[1] != 'W' || header[2] != 'A' ||
      header[3] != 'D') {
    Comms().error_text = FormatText("%s does not appear to be a wad file : bad magic", path);
    return false;
  }
  wad.wad_kind = header[0] == 'I' ? 0 : 1;
  wad.num_entries = GetInt32(header + 4);
  wad.dir_start = GetInt32(header + 8);
  wad.directory.clear();
  wad.current_level = nullptr;
  wad.level_names.clear();
  wad.text_level_names.clear();
  return true;
}

// The whole directory must lie inside the file; checking first means a
// hostile entry count can never make us allocate or loop past the file.
void CheckDirectoryExtent() {
  const WadFile &wad = TheWad();
  if (wad.num_entries <= 0) return;
  if (wad.dir_start < 0) FailFatal("Trouble reading wad directory : bad directory offset");
  int64_t end = int64_t{wad.dir_start} + int64_t{wad.num_entries} * kDirEntrySize;
  if (end > wad.input_size) FailFatal("Trouble reading wad directory : unexpected end of file");
}

LumpList ReadDirectoryEntries() {
  WadFile &wad = TheWad();
  CheckDirectoryExtent();
  LumpList entries;
  if (wad.num_entries <= 0) return entries;
  if (std::fseek(wad.input_file.get(), wad.dir_start, SEEK_SET) != 0)
    FailFatal("Trouble reading wad directory");
  for (int32_t i = 0; i < wad.num_entries; i++) {
    Tick();
    uint8_t raw[kDirEntrySize];
    if (std::fread(raw, 1, kDirEntrySize, wad.input_file.get()) != kDirEntrySize) {
      if (std::feof(wad.input_file.get()))
        FailFatal("Trouble reading wad directory : unexpected end of file");
      FailFatal("Trouble reading wad directory");
    }
    Lump &lump = entries.emplace_back();
    lump.name = TextCopyN(reinterpret_cast<const char *>(raw + 8), 8);
    lump.start = GetInt32(raw);
    lump.length = GetInt32(raw + 4);
  }
  return entries;
}

bool IsLevelName(const std::string &name) {
  for (const auto &level : TheWad().level_names)
    if (level == name) return true;
  return false;
}

void CollectLevelNames(const LumpList &entries) {
  static const char *const kLevelStart[4] = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES"};
  WadFile &wad = TheWad();
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    auto next = std::next(it);
    int matched = 0;
    while (matched < 4 && next != entries.end() && next->name == kLevelStart[matched]) {
      matched++;
      ++next;
    }
    const bool text = matched == 0 && next != entries.end() && next->name == "TEXTMAP";
    if (matched < 4 && !text) continue;
    if (it->name.size() > 5) {
      ShowWarning("Bad level name `%s' in wad (too long)\n", it->name.c_str());
    } else if (IsLevelName(it->name)) {
      ShowWarning("Level name `%s' found twice in wad\n", it->name.c_str());
    } else {
      wad.level_names.push_back(it->name);
      if (text) wad.text_level_names.push_back(it->name);
    }
  }
}

// GL entries left by an earlier build: the lumps themselves, and markers of
// levels of this file.
bool IsOldGLEntry(const std::string &name) {
  if (name.compare(0, 3, "GL_") != 0) return false;
  if (IsGLLumpName(name)) return true;
  std::string level = name.substr(3);
  return level.size() <= 5 && IsLevelName(level);
}

bool IsTextLevelName(const std::string &name) {
  for (const auto &level : TheWad().text_level_names)
    if (level == name) return true;
  return false;
}

// Lumps the build makes anew for a text level, so old ones are dropped.
bool IsRebuiltTextLump(const std::string &name) {
  return name == "ZNODES" || name == "BLOCKMAP" || name == "REJECT";
}

// Moves a text level's lumps, from TEXTMAP up to and including ENDMAP, into
// the level in their file order; lumps the build replaces are dropped.
void PlaceTextLevelLumps(LumpList &pending, Lump *level) {
  WadFile &wad = TheWad();
  for (;;) {
    if (pending.empty()) FailFatal("UDMF level %s has no ENDMAP", level->name.c_str());
    Lump &entry = pending.front();
    if (IsRebuiltTextLump(entry.name)) {
      pending.pop_front();
      wad.num_entries--;
      continue;
    }
    entry.flags |= LoadOnRead;
    if (Settings().write_gwa) entry.flags |= SkipOnWrite;
    const bool last = entry.name == "ENDMAP";
    level->level_lumps.splice(level->level_lumps.end(), pending, pending.begin());
    if (last) return;
  }
}

Lump *FindInList(LumpList &list, const std::string &name) {
  for (auto &lump : list)
    if (lump.name == name) return &lump;
  return nullptr;
}

// Moves the first entry of `pending` to where it belongs, or drops it.
void PlaceDirEntry(LumpList &pending) {
  WadFile &wad = TheWad();
  const BuildInfo &settings = Settings();
  Tick();
  Lump &entry = pending.front();
  if (IsOldGLEntry(entry.name)) {
    pending.pop_front();
    wad.num_entries--;
    return;
  }
  if (settings.write_gwa) entry.flags |= SkipOnWrite;
  const int32_t keep_flag = settings.load_everything ? LoadOnRead : CopyFromInput;

  if (IsLevelName(entry.name)) {
    entry.flags |= keep_flag | IsLevelMarker;
    const bool text = IsTextLevelName(entry.name) && pending.size() > 1 &&
                      std::next(pending.begin())->name == "TEXTMAP";
    wad.directory.splice(wad.directory.end(), pending, pending.begin());
    wad.current_level = &wad.directory.back();
    if (text) {
      wad.current_level->flags |= IsTextLevel;
      PlaceTextLevelLumps(pending, wad.current_level);
      wad.current_level = nullptr;
    }
    return;
  }
  if (wad.current_level && IsLevelLumpName(entry.name)) {
    Lump *level = wad.current_level;
    if (FindInList(level->level_lumps, entry.name)) {
      ShowWarning("Duplicate entry `%s' ignored in %s\n", entry.name.c_str(),
                  level->name.c_str());
      pending.pop_front();
      wad.num_entries--;
      return;
    }
    entry.flags |= LoadOnRead;  // a level's lumps are always in memory
    level->level_lumps.splice(level->level_lumps.begin(), pending, pending.begin());
    return;
  }
  wad.current_level = nullptr;
  if (IsLevelLumpName(entry.name))
    ShowWarning("Level lump `%s' found outside any level\n", entry.name.c_str());
  entry.flags |= keep_flag;
  wad.directory.splice(wad.directory.end(), pending, pending.begin());
}

void ParseWadDirectory() {
  LumpList pending = ReadDirectoryEntries();
  CollectLevelNames(pending);
  while (!pending.empty()) PlaceDirEntry(pending);
}

// An entry whose data does not lie wholly inside the file is cut down to the
// part that does, so no hostile length can make us allocate or copy more
// than the file holds. Returns false when the entry had to be cut.
bool ClampToFile(Lump &lump) {
  const int64_t size = TheWad().input_size;
  if (lump.length == 0) return true;
  if (lump.length < 0 || lump.start < 0 || lump.start >= size) {
    lump.length = 0;
    return false;
  }
  if (int64_t{lump.start} + lump.length > size) {
    lump.length = static_cast<int32_t>(size - lump.start);
    return false;
  }
  return true;
}

void WarnUnreadable(const Lump &lump, const Lump *level) {
  if (level)
    ShowWarning("Trouble reading lump `%s' in %s\n", lump.name.c_str(), level->name.c_str());
  else
    ShowWarning("Trouble reading lump `%s'\n", lump.name.c_str());
}

void LoadLump(Lump &lump, const Lump *level) {
  lump_progress++;
  DisplayBarValue(1, lump_progress);
  Tick();
  std::FILE *input = TheWad().input_file.get();
  bool whole = ClampToFile(lump);
  if (lump.length != 0) {
    lump.data.assign(static_cast<size_t>(lump.length), 0);
    if (std::fseek(input, lump.start, SEEK_SET) != 0 ||
        std::fread(lump.data.data(), 1, lump.data.size(), input) != lump.data.size())
      whole = false;
  }
  if (!whole) WarnUnreadable(lump, level);
  lump.flags &= ~LoadOnRead;
}

// Visits an entry: loads it when flagged, else makes sure a later copy from
// the input stays inside the file.
void VisitEntry(Lump &lump, const Lump *level) {
  if (lump.flags & LoadOnRead) {
    LoadLump(lump, level);
  } else if ((lump.flags & CopyFromInput) && !ClampToFile(lump)) {
    WarnUnreadable(lump, level);
  }
}

int LoadFlaggedLumps() {
  int visited = 0;
  for (auto &entry : TheWad().directory) {
    visited++;
    VisitEntry(entry, nullptr);
    if (!(entry.flags & IsLevelMarker)) continue;
    for (auto &lump : entry.level_lumps) {
      visited++;
      VisitEntry(lump, &entry);
    }
  }
  return visited;
}

int CountFlagged(int32_t flag) {
  int count = 0;
  for (const auto &entry : TheWad().directory) {
    if (entry.flags & flag) count++;
    if (!(entry.flags & IsLevelMarker)) continue;
    for (const auto &lump : entry.level_lumps)
      if (lump.flags & flag) count++;
  }
  return count;
}

}  // namespace

int LoadWad(const char *path) {
  WadFile &wad = TheWad();
  ReleaseWads();
  wad.input_file.reset(std::fopen(path, "rb"));
  if (!wad.input_file) {
    Comms().error_text = FormatText("Cannot open WAD file %s : %s", path, std::strerror(errno));
    return BuildReadFailed;
  }
  wad.input_size = MeasureFile(wad.input_file.get());
  if (!ParseWadHeader(path)) {
    wad.input_file.reset();
    return BuildReadFailed;
  }
  ShowMessage("Opened %cWAD file : %s\n", wad.wad_kind ? 'P' : 'I', path);
  ShowMessage("Reading %d dir entries at 0x%X\n", wad.num_entries,
              static_cast<unsigned>(wad.dir_start));
  ParseWadDirectory();

  DisplayBegin(DisplayOneBar);
  DisplayTitle("Tarvik Reading Wad");
  DisplayBarText(1, FormatText("Reading: %s", path));
  DisplayBarLimit(1, CountFlagged(LoadOnRead));
  DisplayBarValue(1, 0);
  lump_progress = 0;
  int visited = LoadFlaggedLumps();
  if (visited != wad.num_entries)
    ShowWarning("Read directory count consistency failure (%d,%d)\n", visited, wad.num_entries);
  wad.current_level = nullptr;
  DisplayEnd();
  return BuildSucceeded;
}

void ReleaseWads() {
  WadFile &wad = TheWad();
  ReleaseOutput();
  wad.input_file.reset();
  wad.directory.clear();
  wad.current_level = nullptr;
  wad.level_names = std::vector<std::string>();
  wad.text_level_names = std::vector<std::string>();
  wad.num_entries = 0;
  wad.dir_start = 0;
  wad.input_size = 0;
}
