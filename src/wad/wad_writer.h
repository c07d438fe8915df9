// Writing the run's WadFile to a new WAD or GWA file, through a temporary
// file that replaces the destination only when complete.
#ifndef TARVIK_WAD_WAD_WRITER_H
#define TARVIK_WAD_WAD_WRITER_H

#include <string>

#include "base/progress.h"
#include "base/report.h"
#include "wad/wad_file.h"

// Writes wad's directory to path (through a temporary file that replaces
// path only once it is complete). False, with *error set, when the output
// could not be written; path is then left as it was.
bool SaveWad(WadFile &wad, const char *path, Report &report, FileProgress &progress,
             std::string *error);

#endif
