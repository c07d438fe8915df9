#include "wad/wad_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

#include "base/report.h"
#include "wad/wad_file.h"

namespace {

constexpr int kDirEntrySize = 16;


std::string FolderOf(const std::string &path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}


void PutInt32(uint8_t *out, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; i++) out[i] = static_cast<uint8_t>(v >> (8 * i));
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








// Writes one WAD's entries to a new file.
class Saver {
 public:
  Saver(WadFile &wad, Report &report, FileProgress &progress)
      : wad_(wad), report_(report), progress_(progress) {}

  bool Save(const char *path, std::string *error);

 private:
  void NoteTrouble(const std::string &what) {
    std::string &trouble = wad_.output.trouble;
    if (trouble.empty()) trouble = what;
  }

  // Creates a new temporary file in the folder of path; errno tells why not.
  bool OpenTempOutput(const std::string &path) {
    std::string folder = FolderOf(path);
    std::string base = path.substr(folder.size());
    for (int attempt = 0; attempt < 100; attempt++) {
      std::string temp = folder + "." + base + "." + std::to_string(getpid()) + "-" +
                         std::to_string(attempt) + ".tmp";
      wad_.output.file.reset(std::fopen(temp.c_str(), "wbx"));
      if (wad_.output.file) {
        // The lumps and the directory are gathered here and written in
        // big pieces, so a failed write is told at the write that failed.
        std::setvbuf(wad_.output.file.get(), nullptr, _IONBF, 0);
        wad_.output.temp_path = temp;
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }

  // Counts what it wrote: the position checks need no call to the system.
  bool WriteBytes(const void *bytes, size_t count) {
    if (count == 0) return true;  // an empty directory: nothing to write, and no bytes to point at
    const size_t written = std::fwrite(bytes, 1, count, wad_.output.file.get());
    written_ += static_cast<int64_t>(written);
    return written == count;
  }

  // Calls visit for every entry that goes into the output, in output order.
  void ForEachOutputEntry(const std::function<void(Lump &)> &visit) {
    for (auto &entry : wad_.directory) {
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

  void PlanOutputLayout() {
    for (auto &entry : wad_.directory) {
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
    wad_.num_entries = count;
    wad_.dir_start = static_cast<int32_t>(offset);
  }

  void WriteHeader() {
    uint8_t header[12] = {static_cast<uint8_t>(wad_.wad_kind == 0 ? 'I' : 'P'), 'W', 'A', 'D'};
    PutInt32(header + 4, wad_.num_entries);
    PutInt32(header + 8, wad_.dir_start);
    if (!WriteBytes(header, sizeof header)) {
      report_.Warning("Trouble writing wad header\n");
      NoteTrouble(FormatText("wad header: %s", std::strerror(errno)));
    }
  }

  void CopyLumpFromInput(Lump &lump) {
    lump.data.assign(static_cast<size_t>(lump.length), 0);
    if (!ReadThroughWindow(lump.start, lump.data.data(), lump.data.size()))
      report_.Warning("Trouble reading lump %s to copy\n", lump.name.c_str());
  }

  // Lumps copied from the input mostly lie one after the other there, so
  // they are read a window of a megabyte at a time rather than one call
  // each; a lump the window does not hold is read on its own.
  bool ReadThroughWindow(int64_t start, uint8_t *bytes, size_t count) {
    const int64_t end = start + static_cast<int64_t>(count);
    if (start < window_start_ || end > window_start_ + static_cast<int64_t>(window_.size())) {
      if (count > BATCH_BYTES) return ReadInputAt(wad_, start, bytes, count);
      const int64_t size = std::min<int64_t>(static_cast<int64_t>(BATCH_BYTES), wad_.input_size - start);
      if (size < static_cast<int64_t>(count)) return ReadInputAt(wad_, start, bytes, count);
      window_.resize(static_cast<size_t>(size));
      window_start_ = start;
      if (!ReadInputAt(wad_, start, window_.data(), window_.size())) {
        window_.clear();
        return ReadInputAt(wad_, start, bytes, count);
      }
    }
    std::memcpy(bytes, window_.data() + (start - window_start_), count);
    return true;
  }

  void TroubleWritingLump(const Lump &lump, int error) {
    report_.Warning("Trouble writing lump %s\n", lump.name.c_str());
    NoteTrouble(FormatText("lump %s: %s", lump.name.c_str(), std::strerror(error)));
  }

  // Lumps wait in one batch that goes out in one write once full: a write
  // per lump cost a call to the system each, thousands for a big WAD. A
  // write that fails is put down to the lump its first unwritten byte
  // belongs to and to every lump after it, as writing lump by lump told.
  void Batch(const Lump &lump) {
    const size_t length = static_cast<size_t>(lump.length);
    if (batch_.size() + length > BATCH_BYTES) FlushBatch();
    if (length > BATCH_BYTES) {
      if (!WriteBytes(lump.data.data(), length)) TroubleWritingLump(lump, errno);
      return;
    }
    batch_.insert(batch_.end(), lump.data.begin(), lump.data.begin() + lump.length);
    batch_ends_.push_back({batch_.size(), &lump});
  }

  void FlushBatch() {
    if (batch_.empty()) return;
    const size_t done = std::fwrite(batch_.data(), 1, batch_.size(), wad_.output.file.get());
    const int error = errno;
    written_ += static_cast<int64_t>(done);
    if (done < batch_.size())
      for (const auto &[end, lump] : batch_ends_)
        if (end > done) TroubleWritingLump(*lump, error);
    batch_.clear();
    batch_ends_.clear();
  }

  void EmitLump(Lump &lump) {
    lump_progress_++;
    progress_.LumpValue(lump_progress_);
    progress_.Tick();
    const int64_t position = written_ + static_cast<int64_t>(batch_.size());
    if (position != lump.out_start)
      report_.Warning("Consistency failure writing %s (%08X, %08X\n", lump.name.c_str(),
                  static_cast<unsigned>(position), static_cast<unsigned>(lump.out_start));
    if (lump.length == 0) return;
    if (lump.flags & CopyFromInput) CopyLumpFromInput(lump);
    Batch(lump);
    lump.data = std::vector<uint8_t>();
    lump.spare = 0;
  }

  int EmitAllLumps() {
    int written = 0;
    ForEachOutputEntry([&](Lump &lump) {
      EmitLump(lump);
      written++;
    });
    FlushBatch();
    if (std::fflush(wad_.output.file.get()) != 0)
      NoteTrouble(FormatText("flush: %s", std::strerror(errno)));
    return written;
  }

  int EmitDirectory() {
    const int64_t position = written_;
    if (position != wad_.dir_start)
      report_.Warning("Consistency failure writing lump directory (%08X,%08X)\n",
                  static_cast<unsigned>(position), static_cast<unsigned>(wad_.dir_start));
    int written = 0;
    std::vector<uint8_t> directory;
    directory.reserve(static_cast<size_t>(wad_.num_entries) * kDirEntrySize);
    ForEachOutputEntry([&](Lump &lump) {
      progress_.Tick();
      uint8_t raw[kDirEntrySize] = {};
      PutInt32(raw, lump.out_start);
      PutInt32(raw + 4, lump.length);
      std::memcpy(raw + 8, lump.name.data(), std::min<size_t>(lump.name.size(), 8));
      directory.insert(directory.end(), raw, raw + sizeof raw);
      written++;
    });
    if (!WriteBytes(directory.data(), directory.size())) {
      report_.Warning("Trouble writing wad directory\n");
      NoteTrouble(FormatText("wad directory: %s", std::strerror(errno)));
    }
    if (std::fflush(wad_.output.file.get()) != 0)
      NoteTrouble(FormatText("flush: %s", std::strerror(errno)));
    return written;
  }

  // Makes the finished temporary file the destination, or removes it when
  // anything went wrong.
  bool CommitOutput(const char *path, std::string *error) {
    if (wad_.output.trouble.empty() && ::fsync(fileno(wad_.output.file.get())) != 0)
      NoteTrouble(FormatText("sync: %s", std::strerror(errno)));
    if (std::fclose(wad_.output.file.release()) != 0)
      NoteTrouble(FormatText("close: %s", std::strerror(errno)));
    if (wad_.output.trouble.empty() && std::rename(wad_.output.temp_path.c_str(), path) != 0)
      NoteTrouble(FormatText("rename: %s", std::strerror(errno)));
    if (wad_.output.trouble.empty()) {
      wad_.output.temp_path.clear();
      return true;
    }
    *error =
        FormatText("Trouble writing output WAD file %s (%s); it was left unchanged", path,
                   wad_.output.trouble.c_str());
    wad_.output.Discard();
    return false;
  }

  WadFile &wad_;
  Report &report_;
  FileProgress &progress_;
  int lump_progress_ = 0;
  int64_t written_ = 0;  // bytes written to the output so far
  static constexpr size_t BATCH_BYTES = size_t{1} << 20;
  std::vector<uint8_t> batch_;
  std::vector<uint8_t> window_;  // input bytes from window_start_ on
  int64_t window_start_ = 0;
  std::vector<std::pair<size_t, const Lump *>> batch_ends_;  // each lump's end in batch_
};

bool Saver::Save(const char *path, std::string *error) {
  report_.Message("\nSaving WAD as %s\n", path);
  PlanOutputLayout();
  wad_.output.Discard();
  if (!OpenTempOutput(path)) {
    *error = FormatText("Cannot open output WAD file: %s", std::strerror(errno));
    return false;
  }
  WriteHeader();

  progress_.BeginLumps("Tarvik Writing Wad", FormatText("Writing: %s", path), wad_.num_entries);
  lump_progress_ = 0;
  int lumps_written = EmitAllLumps();
  progress_.EndLumps();

  int dir_written = EmitDirectory();
  if (lumps_written != wad_.num_entries || lumps_written != dir_written)
    report_.Warning("Write directory count consistency failure (%d,%d,%d\n", lumps_written,
                    dir_written, wad_.num_entries);
  return CommitOutput(path, error);
}

}  // namespace

bool SaveWad(WadFile &wad, const char *path, Report &report, FileProgress &progress,
             std::string *error) {
  Saver saver(wad, report, progress);
  return saver.Save(path, error);
}
