#include "wad/level_lumps.h"

#include <algorithm>
#include <cstring>

#include "base/report.h"
#include "wad/wad_file.h"

namespace {

constexpr int32_t kMinGrowth = 256;

Lump &RequireLevel(const char *operation) {
  Lump *level = TheWad().current_level;
  if (!level) FailInternal("%s: no current level", operation);
  return *level;
}

LumpList::iterator PositionOf(const Lump *entry) {
  LumpList &directory = TheWad().directory;
  for (auto it = directory.begin(); it != directory.end(); ++it)
    if (&*it == entry) return it;
  return directory.end();
}

// The lump of that name in list, emptied; or a new one at the front.
Lump *FreshLumpIn(LumpList &list, const char *name) {
  for (auto &lump : list) {
    if (lump.name != name) continue;
    lump.data = std::vector<uint8_t>();
    lump.length = 0;
    lump.spare = 0;
    return &lump;
  }
  Lump &lump = list.emplace_front();
  lump.name = name;
  return &lump;
}

}  // namespace

int LevelCount() {
  int count = 0;
  for (const auto &entry : TheWad().directory)
    if (entry.flags & IsLevelMarker) count++;
  return count;
}

bool AdvanceLevel() {
  WadFile &wad = TheWad();
  auto it = wad.directory.begin();
  if (wad.current_level) {
    it = PositionOf(wad.current_level);
    if (it != wad.directory.end()) ++it;
  }
  for (; it != wad.directory.end(); ++it) {
    if (it->flags & IsLevelMarker) {
      wad.current_level = &*it;
      return true;
    }
  }
  wad.current_level = nullptr;
  return false;
}

const std::string &GetLevelName() { return RequireLevel("GetLevelName").name; }

bool LevelIsText() { return (RequireLevel("LevelIsText").flags & IsTextLevel) != 0; }

Lump *LookupLevelLump(const char *name) {
  for (auto &lump : RequireLevel("LookupLevelLump").level_lumps)
    if (lump.name == name) return &lump;
  return nullptr;
}

bool LumpIsBlank(const Lump *lump) {
  if (lump->length <= 0) return true;
  size_t n = std::min(static_cast<size_t>(lump->length), lump->data.size());
  return std::all_of(lump->data.begin(), lump->data.begin() + static_cast<long>(n),
                     [](uint8_t b) { return b == 0; });
}

Lump *NewLevelLump(const char *name) {
  return FreshLumpIn(RequireLevel("NewLevelLump").level_lumps, name);
}

Lump *NewGLLump(const char *name) {
  Lump &level = RequireLevel("NewGLLump");
  if (!level.gl_marker) {
    LumpList &directory = TheWad().directory;
    auto marker = directory.emplace(std::next(PositionOf(&level)));
    marker->name = "GL_" + level.name;
    marker->flags = IsGLMarker;
    level.gl_marker = &*marker;
  }
  return FreshLumpIn(level.gl_marker->gl_lumps, name);
}

void AddToLump(Lump *lump, const void *bytes, size_t count) {
  if (count == 0) return;
  if (count > static_cast<size_t>(INT32_MAX - lump->length))
    FailFatal("Lump %s grew too large", lump->name.c_str());
  const int32_t n = static_cast<int32_t>(count);
  if (lump->length == 0) {
    lump->spare = std::max(n, kMinGrowth);
    lump->data = std::vector<uint8_t>();
    lump->data.reserve(static_cast<size_t>(lump->spare));
  } else if (lump->spare < n) {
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
