/*
 * Looks a name up in fixed tables by exact comparison, so letter case counts here.
 */
#include "wad/wad_names.h"

#include "wad/wad_file.h"

bool IsLevelLumpName(const std::string &name) {
  for (const char *known : LevelLumpNames)
    if (name == known) return true;
  return false;
}

bool IsGLLumpName(const std::string &name) {
  for (const char *known : GLLumpNames)
    if (name == known) return true;
  return false;
}
