// Access to the levels of a WAD and to the lumps of one level.
#ifndef TARVIK_WAD_LEVEL_LUMPS_H
#define TARVIK_WAD_LEVEL_LUMPS_H

#include <cstddef>
#include <string>
#include <vector>

#include "wad/wad_file.h"

int LevelCount(const WadFile &wad);
// The level markers, in directory order.
std::vector<Lump *> LevelMarkers(WadFile &wad);

bool LumpIsBlank(const Lump *lump);
void AddToLump(Lump *lump, const void *bytes, size_t count);

// The lumps of one level. A level's build reads and writes only its own
// lumps; a GL marker it makes is kept aside until PlaceGLMarker puts it into
// the directory, so levels can be built while others are placed.
class LevelLumps {
 public:
  explicit LevelLumps(Lump &marker) : marker_(marker) {}
  LevelLumps(const LevelLumps &) = delete;
  LevelLumps &operator=(const LevelLumps &) = delete;

  const std::string &name() const { return marker_.name; }
  // A UDMF level: a TEXTMAP and its lumps.
  bool is_text() const { return (marker_.flags & IsTextLevel) != 0; }
  Lump &marker() const { return marker_; }

  Lump *Find(const char *name) const;  // none when the level lacks it
  Lump *NewLevelLump(const char *name);  // emptied existing lump, or a new one
  Lump *NewGLLump(const char *name);     // the same among the level's GL lumps

  // Puts the GL marker made by NewGLLump, if any, right after the level's
  // marker in directory (which must hold it).
  void PlaceGLMarker(LumpList &directory);

 private:
  Lump &marker_;
  LumpList new_gl_marker_;
};

#endif
