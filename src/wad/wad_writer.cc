#include "wad/wad_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>

#include "base/report.h"
#include "wad/progress_display.h"
#include "wad/wad_file.h"

namespace {

constexpr int kDirEntrySize = 16;

// The output being written: a temporary file beside the destination, which
// replaces the destination only once it is complete. Until then the
// destination (which may be the input itself) is never touched.
struct PendingOutput {
  FileHandle file;
  std::string temp_path;
  // The first thing that went wrong while writing, or empty.
  std::string trouble;
};

PendingOutput &Output() {
  static PendingOutput output;
  return output;
}

// A console host ends the process from report_fatal, possibly in the middle
// of a save: the temporary file must not outlive it.
void RemovePendingTemp() {
  PendingOutput &output = Output();
  if (output.temp_path.empty()) return;
  output.file.reset();
  std::remove(output.temp_path.c_str());
  output.temp_path.clear();
}

void NoteTrouble(const std::string &what) {
  std::string &trouble = Output().trouble;
  if (trouble.empty()) trouble = what;
}

int lump_progress = 0;

std::string FolderOf(const std::string &path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Creates a new temporary file in the folder of path; errno tells why not.
bool OpenTempOutput(const std::string &path) {
  static bool cleanup_registered = false;
  if (!cleanup_registered) {
    Output();  // constructed before the handler is registered, so it outlives it
    std::atexit(RemovePendingTemp);
    cleanup_registered = true;
  }
  std::string folder = FolderOf(path);
  std::string base = path.substr(folder.size());
  for (int attempt = 0; attempt < 100; attempt++) {
    std::string temp = folder + "." + base + "." + std::to_string(getpid()) + "-" +
                       std::to_string(attempt) + ".tmp";
    Output().file.reset(std::fopen(temp.c_str(), "wbx"));
    if (Output().file) {
      Output().temp_path = temp;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

void PutInt32(uint8_t *out, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; i++) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool WriteBytes(const void *bytes, size_t count) {
  return std::fwrite(bytes, 1, count, Output().file.get()) == count;
}

// Moves the first lump of each name in the table to the front, last name
// first: the named lumps end up first, in table order, others after them in
// their former order.
template <size_t N>
void SortByNames(LumpList &list, const char *const (&names)[N]) {
  for (size_t i = N; i-- > 0;) {
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (it->name != names[i]) continue;
      list.splice(list.begin(), list, it);
      break;
    }
  }
}

// Calls visit for every entry that goes into the output, in output order.
void ForEachOutputEntry(const std::function<void(Lump &)> &visit) {
  for (auto &entry : TheWad().directory) {
    if (entry.flags & SkipOnWrite) continue;
    visit(entry);
    LumpList *held = nullptr;
    if (entry.flags & IsLevelMarker) held = &entry.level_lumps;
    if (entry.flags & IsGLMarker) held = &entry.gl_lumps;
    if (!held) continue;
    for (auto &lump : *held)
      if (!(lump.flags & SkipOnWrite)) visit(lump);
  }
}

// A text level keeps its lumps in their order; its new ZNODES goes right
// after TEXTMAP, where engines look for it first.
void PlaceZnodes(LumpList &list) {
  auto znodes = list.begin();
  while (znodes != list.end() && znodes->name != "ZNODES") ++znodes;
  if (znodes == list.end()) return;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->name != "TEXTMAP") continue;
    list.splice(std::next(it), list, znodes);
    return;
  }
}

void PlanOutputLayout() {
  WadFile &wad = TheWad();
  for (auto &entry : wad.directory) {
    if (entry.flags & IsTextLevel)
      PlaceZnodes(entry.level_lumps);
    else if (entry.flags & IsLevelMarker)
      SortByNames(entry.level_lumps, LevelLumpNames);
    if (entry.flags & IsGLMarker) SortByNames(entry.gl_lumps, GLLumpNames);
  }
  int64_t offset = 12;
  int32_t count = 0;
  ForEachOutputEntry([&](Lump &lump) {
    lump.out_start = static_cast<int32_t>(offset);
    offset += lump.length;
    count++;
  });
  if (offset > INT32_MAX) FailFatal("Output WAD file would be too large");
  wad.num_entries = count;
  wad.dir_start = static_cast<int32_t>(offset);
}

void WriteHeader() {
  const WadFile &wad = TheWad();
  uint8_t header[12] = {static_cast<uint8_t>(wad.wad_kind == 0 ? 'I' : 'P'), 'W', 'A', 'D'};
  PutInt32(header + 4, wad.num_entries);
  PutInt32(header + 8, wad.dir_start);
  if (!WriteBytes(header, sizeof header)) {
    ShowWarning("Trouble writing wad header\n");
    NoteTrouble(FormatText("wad header: %s", std::strerror(errno)));
  }
}

void CopyLumpFromInput(Lump &lump) {
  std::FILE *input = TheWad().input_file.get();
  lump.data.assign(static_cast<size_t>(lump.length), 0);
  if (!input || std::fseek(input, lump.start, SEEK_SET) != 0 ||
      std::fread(lump.data.data(), 1, lump.data.size(), input) != lump.data.size())
    ShowWarning("Trouble reading lump %s to copy\n", lump.name.c_str());
}

void EmitLump(Lump &lump) {
  lump_progress++;
  DisplayBarValue(1, lump_progress);
  Tick();
  long position = std::ftell(Output().file.get());
  if (position != lump.out_start)
    ShowWarning("Consistency failure writing %s (%08X, %08X\n", lump.name.c_str(),
                static_cast<unsigned>(position), static_cast<unsigned>(lump.out_start));
  if (lump.length == 0) return;
  if (lump.flags & CopyFromInput) CopyLumpFromInput(lump);
  if (!WriteBytes(lump.data.data(), static_cast<size_t>(lump.length))) {
    ShowWarning("Trouble writing lump %s\n", lump.name.c_str());
    NoteTrouble(FormatText("lump %s: %s", lump.name.c_str(), std::strerror(errno)));
  }
  lump.data = std::vector<uint8_t>();
  lump.spare = 0;
}

int EmitAllLumps() {
  int written = 0;
  ForEachOutputEntry([&](Lump &lump) {
    EmitLump(lump);
    written++;
  });
  if (std::fflush(Output().file.get()) != 0)
    NoteTrouble(FormatText("flush: %s", std::strerror(errno)));
  return written;
}

int EmitDirectory() {
  long position = std::ftell(Output().file.get());
  if (position != TheWad().dir_start)
    ShowWarning("Consistency failure writing lump directory (%08X,%08X)\n",
                static_cast<unsigned>(position), static_cast<unsigned>(TheWad().dir_start));
  int written = 0;
  bool warned = false;
  ForEachOutputEntry([&](Lump &lump) {
    Tick();
    uint8_t raw[kDirEntrySize] = {};
    PutInt32(raw, lump.out_start);
    PutInt32(raw + 4, lump.length);
    std::memcpy(raw + 8, lump.name.data(), std::min<size_t>(lump.name.size(), 8));
    if (!WriteBytes(raw, sizeof raw)) {
      ShowWarning("Trouble writing wad directory\n");
      if (!warned) NoteTrouble(FormatText("wad directory: %s", std::strerror(errno)));
      warned = true;
    }
    written++;
  });
  if (std::fflush(Output().file.get()) != 0)
    NoteTrouble(FormatText("flush: %s", std::strerror(errno)));
  return written;
}

// Makes the finished temporary file the destination, or removes it when
// anything went wrong. Returns a result code.
int CommitOutput(const char *path) {
  PendingOutput &output = Output();
  if (output.trouble.empty() && ::fsync(fileno(output.file.get())) != 0)
    NoteTrouble(FormatText("sync: %s", std::strerror(errno)));
  if (std::fclose(output.file.release()) != 0)
    NoteTrouble(FormatText("close: %s", std::strerror(errno)));
  if (output.trouble.empty() && std::rename(output.temp_path.c_str(), path) != 0)
    NoteTrouble(FormatText("rename: %s", std::strerror(errno)));
  if (output.trouble.empty()) {
    output.temp_path.clear();
    return BuildSucceeded;
  }
  Comms().error_text =
      FormatText("Trouble writing output WAD file %s (%s); it was left unchanged", path,
                 output.trouble.c_str());
  ReleaseOutput();
  return BuildWriteFailed;
}

}  // namespace

int SaveWad(const char *path) {
  ShowMessage("\nSaving WAD as %s\n", path);
  PlanOutputLayout();
  ReleaseOutput();
  if (!OpenTempOutput(path)) {
    Comms().error_text = FormatText("Cannot open output WAD file: %s", std::strerror(errno));
    return BuildWriteFailed;
  }
  WriteHeader();

  DisplayBegin(DisplayOneBar);
  DisplayTitle("Tarvik Writing Wad");
  DisplayBarText(1, FormatText("Writing: %s", path));
  DisplayBarLimit(1, TheWad().num_entries);
  DisplayBarValue(1, 0);
  lump_progress = 0;
  int lumps_written = EmitAllLumps();
  DisplayEnd();

  int dir_written = EmitDirectory();
  if (lumps_written != TheWad().num_entries || lumps_written != dir_written)
    ShowWarning("Write directory count consistency failure (%d,%d,%d\n", lumps_written,
                dir_written, TheWad().num_entries);
  return CommitOutput(path);
}

void ReleaseOutput() {
  RemovePendingTemp();
  Output().trouble.clear();
}
