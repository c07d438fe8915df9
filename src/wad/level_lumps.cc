/*
 * Lists the level markers of a WAD directory, finds and makes lumps within one level, and appends
 * bytes to a lump. New lumps come from FreshLumpIn, which reuses one of the same name, and are
 * filled by AddToLump, which keeps length and spare in step with the data. A level's first GL lump
 * may also need a marker, which waits in new_gl_marker_ until PlaceGLMarker moves it into the
 * directory.
 */
#include "wad/level_lumps.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "base/report.h"
#include "wad/gl_level_marker.h"
#include "wad/wad_file.h"

namespace {

constexpr int32_t kMinGrowth = 256;

// The lump of that name in list, emptied; or a new one at the front.
Lump *FreshLumpIn(LumpList &list, const char *name) {
  for (auto &lump : list) {
    if (lump.name != name) continue;
    // Only the contents are reset: the lump keeps its place in the list, and pointers to it stay
    // good.
    lump.data = std::vector<uint8_t>();
    lump.length = 0;
    lump.spare = 0;
    return &lump;
  }
  // Lumps made one after another stand in reverse order, the newest first.
  Lump &lump = list.emplace_front();
  lump.name = name;
  return &lump;
}

}  // namespace

int LevelCount(const WadFile &wad) {
  int count = 0;
  for (const auto &entry : wad.directory)
    if (entry.flags & IsLevelMarker) count++;
  return count;
}

std::vector<Lump *> LevelMarkers(WadFile &wad) {
  std::vector<Lump *> markers;
  for (auto &entry : wad.directory)
    if (entry.flags & IsLevelMarker) markers.push_back(&entry);
  return markers;
}

Lump *LevelLumps::Find(const char *name) const {
  for (auto &lump : marker_.level_lumps)
    if (lump.name == name) return &lump;
  return nullptr;
}

bool LumpIsBlank(const Lump *lump) {
  if (lump->length <= 0) return true;
  // The smaller of the two, so a length beyond the bytes held never reads past their end.
  size_t n = std::min(static_cast<size_t>(lump->length), lump->data.size());
  return std::all_of(lump->data.begin(), lump->data.begin() + static_cast<long>(n),
                     [](uint8_t b) { return b == 0; });
}

Lump *LevelLumps::NewLevelLump(const char *name) {
  return FreshLumpIn(marker_.level_lumps, name);
}

Lump *LevelLumps::NewGLLump(const char *name) {
  if (!marker_.gl_marker) {
    Lump &marker = new_gl_marker_.emplace_back();
    marker.name = GLMarkerName(marker_.name);
    marker.flags = IsGLMarker;
    // Stays good after PlaceGLMarker, since splice moves the list node itself and copies nothing.
    marker_.gl_marker = &marker;
    const std::string text = GLMarkerText(marker_.name);
    AddToLump(&marker, text.data(), text.size());
  }
  return FreshLumpIn(marker_.gl_marker->gl_lumps, name);
}

void LevelLumps::PlaceGLMarker(LumpList &directory) {
  if (new_gl_marker_.empty()) return;
  for (auto it = directory.begin(); it != directory.end(); ++it) {
    // Compared by address, so another entry of the same name is not taken for this level.
    if (&*it != &marker_) continue;
    directory.splice(std::next(it), new_gl_marker_);
    return;
  }
  FailInternal("Level %s is not in the directory", marker_.name.c_str());
}

void AddToLump(Lump *lump, const void *bytes, size_t count) {
  if (count == 0) return;
  // Subtracting from the limit avoids the overflow that length + count could run into.
  if (count > static_cast<size_t>(INT32_MAX - lump->length))
    FailFatal("Lump %s grew too large", lump->name.c_str());
  const int32_t n = static_cast<int32_t>(count);
  if (lump->length == 0) {
    lump->spare = std::max(n, kMinGrowth);
    lump->data = std::vector<uint8_t>();
    lump->data.reserve(static_cast<size_t>(lump->spare));
  } else if (lump->spare < n) {
    // Room left over is replaced, not added to: with 252 spare, a block of 1000 sets spare to 1000
    // and ends with 0.
    lump->spare = std::max(n, kMinGrowth);
    // The lump's room grows by at least 256 bytes at a time, but the memory
    // behind it grows geometrically, so a lump written record by record is
    // not copied over and over.
    size_t wanted = static_cast<size_t>(lump->length) + static_cast<size_t>(lump->spare);
    if (lump->data.capacity() < wanted)
      lump->data.reserve(std::max(wanted, 2 * lump->data.capacity()));
  }
  const uint8_t *from = static_cast<const uint8_t *>(bytes);
  lump->data.insert(lump->data.end(), from, from + count);
  lump->length += n;
  lump->spare -= n;
}
