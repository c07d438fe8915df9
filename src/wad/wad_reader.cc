#include "wad/wad_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "base/report.h"
#include "base/text.h"
#include "wad/gl_level_marker.h"
#include "wad/level_selection.h"
#include "wad/wad_file.h"
#include "wad/wad_names.h"
#include "wad/wad_writer.h"

const char *const LevelLumpNames[12] = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES",
                                        "SEGS", "SSECTORS", "NODES", "SECTORS",
                                        "REJECT", "BLOCKMAP", "BEHAVIOR", "SCRIPTS"};
const char *const GLLumpNames[5] = {"GL_VERT", "GL_SEGS", "GL_SSECT", "GL_NODES", "GL_PVS"};

namespace {

constexpr int kHeaderSize = 12;
constexpr int kDirEntrySize = 16;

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

// Reads one WAD's directory and lumps into `wad`.
class Loader {
 public:
  Loader(WadFile &wad, const WadReadOptions &options, Report &report, FileProgress &progress)
      : wad_(wad), options_(options), report_(report), progress_(progress) {}

  bool Load(const char *path, std::string *error);

 private:
  bool ParseWadHeader(const char *path) {
    uint8_t header[kHeaderSize];
    if (std::fread(header, 1, kHeaderSize, wad_.input_file.get()) != kHeaderSize) {
      error_ = FormatText("Trouble reading wad header for %s : %s", path,
                                      ReadFailureText(wad_.input_file.get()).c_str());
      return false;
    }
    if ((header[0] != 'I' && header[0] != 'P') || header[1] != 'W' || header[2] != 'A' ||
        header[3] != 'D') {
      error_ = FormatText("%s does not appear to be a wad file : bad magic", path);
      return false;
    }
    wad_.wad_kind = header[0] == 'I' ? 0 : 1;
    wad_.num_entries = GetInt32(header + 4);
    wad_.dir_start = GetInt32(header + 8);
    wad_.directory.clear();
    wad_.current_level = nullptr;
    wad_.level_names.clear();
    wad_.text_level_names.clear();
    return true;
  }

  // The whole directory must lie inside the file; checking first means a
  // hostile entry count can never make us allocate or loop past the file.
  void CheckDirectoryExtent() {
    if (wad_.num_entries <= 0) return;
    if (wad_.dir_start < 0) FailFatal("Trouble reading wad directory : bad directory offset");
    int64_t end = int64_t{wad_.dir_start} + int64_t{wad_.num_entries} * kDirEntrySize;
    if (end > wad_.input_size) FailFatal("Trouble reading wad directory : unexpected end of file");
  }

  LumpList ReadDirectoryEntries() {
    CheckDirectoryExtent();
    LumpList entries;
    if (wad_.num_entries <= 0) return entries;
    if (std::fseek(wad_.input_file.get(), wad_.dir_start, SEEK_SET) != 0)
      FailFatal("Trouble reading wad directory");
    for (int32_t i = 0; i < wad_.num_entries; i++) {
      progress_.Tick();
      uint8_t raw[kDirEntrySize];
      if (std::fread(raw, 1, kDirEntrySize, wad_.input_file.get()) != kDirEntrySize) {
        if (std::feof(wad_.input_file.get()))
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
    for (const auto &level : wad_.level_names)
      if (level == name) return true;
    return false;
  }

  void CollectLevelNames(const LumpList &entries) {
    const char *const kLevelStart[4] = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES"};
    for (auto it = entries.begin(); it != entries.end(); ++it) {
      auto next = std::next(it);
      int matched = 0;
      while (matched < 4 && next != entries.end() && next->name == kLevelStart[matched]) {
        matched++;
        ++next;
      }
      const bool text = matched == 0 && next != entries.end() && next->name == "TEXTMAP";
      if (matched < 4 && !text) continue;
      if (IsLevelName(it->name)) {
        report_.Warning("Level name `%s' found twice in wad\n", it->name.c_str());
      } else {
        wad_.level_names.push_back(it->name);
        if (text) wad_.text_level_names.push_back(it->name);
      }
    }
  }

  // The level a marker left by an earlier build belongs to, or empty when it
  // is no GL marker of a level of this file. A GL_LEVEL marker names its
  // level in its text; one without a LEVEL line is the marker of a level
  // named LEVEL.
  std::string OldGLMarkerLevel(const Lump &entry) {
    if (entry.name.compare(0, 3, "GL_") != 0 || IsGLLumpName(entry.name)) return "";
    if (entry.name == "GL_LEVEL") {
      const std::string named = LevelNamedByGLMarker(ReadSmallLump(entry));
      if (!named.empty()) {
        for (const auto &level : wad_.level_names)
          if (TextCompareNoCase(level.c_str(), named.c_str()) == 0) return level;
        return "";
      }
    }
    std::string level = entry.name.substr(3);
    return IsLevelName(level) ? level : "";
  }

  // The start of a lump read straight from the input (no more than a marker's
  // text can sensibly hold); empty when it cannot be read.
  std::string ReadSmallLump(const Lump &entry) {
    constexpr int64_t kMostRead = 65536;
    if (entry.start < 0 || entry.length <= 0 || entry.start >= wad_.input_size) return "";
    const int64_t count =
        std::min({int64_t{entry.length}, wad_.input_size - entry.start, kMostRead});
    std::string bytes(static_cast<size_t>(count), '\0');
    if (!ReadInputAt(wad_, entry.start, bytes.data(), bytes.size())) return "";
    return bytes;
  }

  bool IsTextLevelName(const std::string &name) {
    for (const auto &level : wad_.text_level_names)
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
    for (;;) {
      if (pending.empty()) FailFatal("UDMF level %s has no ENDMAP", level->name.c_str());
      Lump &entry = pending.front();
      if (IsRebuiltTextLump(entry.name)) {
        pending.pop_front();
        wad_.num_entries--;
        continue;
      }
      entry.flags |= LoadOnRead;
      if (options_.write_gwa) entry.flags |= SkipOnWrite;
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

  void DropEntry(LumpList &pending) {
    pending.pop_front();
    wad_.num_entries--;
  }

  // The entry goes out as it came in, like any lump outside the levels.
  void KeepEntry(LumpList &pending) {
    pending.front().flags |= options_.load_everything ? LoadOnRead : CopyFromInput;
    wad_.directory.splice(wad_.directory.end(), pending, pending.begin());
  }

  // GL entries left by an earlier build: the markers of levels of this file
  // and the GL lumps after them. Those of a level being built are dropped,
  // as the build makes them anew; those of a level not built stay as they
  // are. False when the entry is none of these.
  bool PlaceOldGLEntry(LumpList &pending) {
    Lump &entry = pending.front();
    if (IsGLLumpName(entry.name)) {
      if (keeping_old_gl_)
        KeepEntry(pending);
      else
        DropEntry(pending);
      return true;
    }
    const std::string level = OldGLMarkerLevel(entry);
    if (level.empty()) return false;
    keeping_old_gl_ = !LevelSelected(options_.level_patterns, level);
    if (keeping_old_gl_)
      KeepEntry(pending);
    else
      DropEntry(pending);
    return true;
  }

  // A level not built: its marker and lumps are copied as they are, a text
  // level's up to and including ENDMAP.
  void PlaceLevelNotBuilt(LumpList &pending) {
    const bool text = IsTextLevelName(pending.front().name) && pending.size() > 1 &&
                      std::next(pending.begin())->name == "TEXTMAP";
    wad_.current_level = nullptr;
    copying_level_ = true;
    KeepEntry(pending);
    if (!text) return;
    while (!pending.empty()) {
      const bool last = pending.front().name == "ENDMAP";
      if (options_.write_gwa) pending.front().flags |= SkipOnWrite;
      KeepEntry(pending);
      if (last) break;
    }
    copying_level_ = false;
  }

  // Moves the first entry of `pending` to where it belongs, or drops it.
  void PlaceDirEntry(LumpList &pending) {
    progress_.Tick();
    Lump &entry = pending.front();
    if (options_.write_gwa) entry.flags |= SkipOnWrite;
    if (PlaceOldGLEntry(pending)) return;
    keeping_old_gl_ = false;
    const int32_t keep_flag = options_.load_everything ? LoadOnRead : CopyFromInput;

    if (IsLevelName(entry.name) && !LevelSelected(options_.level_patterns, entry.name)) {
      PlaceLevelNotBuilt(pending);
      return;
    }
    if (IsLevelName(entry.name)) {
      copying_level_ = false;
      entry.flags |= keep_flag | IsLevelMarker;
      const bool text = IsTextLevelName(entry.name) && pending.size() > 1 &&
                        std::next(pending.begin())->name == "TEXTMAP";
      wad_.directory.splice(wad_.directory.end(), pending, pending.begin());
      wad_.current_level = &wad_.directory.back();
      if (text) {
        wad_.current_level->flags |= IsTextLevel;
        PlaceTextLevelLumps(pending, wad_.current_level);
        wad_.current_level = nullptr;
      }
      return;
    }
    if (wad_.current_level && IsLevelLumpName(entry.name)) {
      Lump *level = wad_.current_level;
      if (FindInList(level->level_lumps, entry.name)) {
        report_.Warning("Duplicate entry `%s' ignored in %s\n", entry.name.c_str(),
                    level->name.c_str());
        pending.pop_front();
        wad_.num_entries--;
        return;
      }
      entry.flags |= LoadOnRead;  // a level's lumps are always in memory
      level->level_lumps.splice(level->level_lumps.begin(), pending, pending.begin());
      return;
    }
    wad_.current_level = nullptr;
    if (copying_level_ && IsLevelLumpName(entry.name)) {
      KeepEntry(pending);
      return;
    }
    copying_level_ = false;
    if (IsLevelLumpName(entry.name))
      report_.Warning("Level lump `%s' found outside any level\n", entry.name.c_str());
    entry.flags |= keep_flag;
    wad_.directory.splice(wad_.directory.end(), pending, pending.begin());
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
    const int64_t size = wad_.input_size;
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
      report_.Warning("Trouble reading lump `%s' in %s\n", lump.name.c_str(), level->name.c_str());
    else
      report_.Warning("Trouble reading lump `%s'\n", lump.name.c_str());
  }

  void LoadLump(Lump &lump, const Lump *level) {
    lump_progress_++;
    progress_.LumpValue(lump_progress_);
    progress_.Tick();
    bool whole = ClampToFile(lump);
    if (lump.length != 0) {
      lump.data.assign(static_cast<size_t>(lump.length), 0);
      if (!ReadInputAt(wad_, lump.start, lump.data.data(), lump.data.size())) whole = false;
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
    for (auto &entry : wad_.directory) {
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
    for (const auto &entry : wad_.directory) {
      if (entry.flags & flag) count++;
      if (!(entry.flags & IsLevelMarker)) continue;
      for (const auto &lump : entry.level_lumps)
        if (lump.flags & flag) count++;
    }
    return count;
  }

  WadFile &wad_;
  const WadReadOptions &options_;
  Report &report_;
  FileProgress &progress_;
  std::string error_;
  int lump_progress_ = 0;
  bool keeping_old_gl_ = false;  // GL lumps of a level not built come next
  bool copying_level_ = false;   // lumps of a level not built come next
};

bool Loader::Load(const char *path, std::string *error) {
  wad_.input_file.reset(std::fopen(path, "rb"));
  if (!wad_.input_file) {
    *error = FormatText("Cannot open WAD file %s : %s", path, std::strerror(errno));
    return false;
  }
  wad_.input_size = MeasureFile(wad_.input_file.get());
  if (!ParseWadHeader(path)) {
    wad_.input_file.reset();
    *error = error_;
    return false;
  }
  report_.Message("Opened %cWAD file : %s\n", wad_.wad_kind ? 'P' : 'I', path);
  report_.Message("Reading %d dir entries at 0x%X\n", wad_.num_entries,
                  static_cast<unsigned>(wad_.dir_start));
  ParseWadDirectory();

  progress_.BeginLumps("Tarvik Reading Wad", FormatText("Reading: %s", path), CountFlagged(LoadOnRead));
  lump_progress_ = 0;
  int visited = LoadFlaggedLumps();
  if (visited != wad_.num_entries)
    report_.Warning("Read directory count consistency failure (%d,%d)\n", visited,
                    wad_.num_entries);
  wad_.current_level = nullptr;
  progress_.EndLumps();
  return true;
}

}  // namespace

bool LoadWad(WadFile &wad, const char *path, const WadReadOptions &options, Report &report,
             FileProgress &progress, std::string *error) {
  ReleaseWad(wad);
  Loader loader(wad, options, report, progress);
  return loader.Load(path, error);
}

void ReleaseWad(WadFile &wad) { wad = WadFile(); }
