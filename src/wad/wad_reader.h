// Reading a WAD file into the run's WadFile: its header, its directory, and
// the lumps a build needs.
#ifndef TARVIK_WAD_WAD_READER_H
#define TARVIK_WAD_WAD_READER_H

#include <string>
#include <vector>

#include "base/progress.h"
#include "base/report.h"
#include "wad/wad_file.h"

struct WadReadOptions {
  bool load_everything = false;  // every lump into memory, not only the levels'
  bool write_gwa = false;        // only GL lumps go out: the rest is skipped on writing
  // Levels to build (see LevelSelected); the others, with their GL lumps,
  // are copied like any other entry. Empty: every level.
  std::vector<std::string> level_patterns;
};

// Reads path's directory and level lumps into wad (emptied first). False,
// with *error set, when the file cannot be opened or is not a WAD.
bool LoadWad(WadFile &wad, const char *path, const WadReadOptions &options, Report &report,
             FileProgress &progress, std::string *error);

// Closes the files and releases every entry; an output that was begun but
// not completed is removed. Safe to call at any time.
void ReleaseWad(WadFile &wad);

#endif
