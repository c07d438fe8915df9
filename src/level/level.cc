#include "level/level.h"

Level &CurrentLevel() {
  static Level level;
  return level;
}

void ReleaseLevel() {
  Level &level = CurrentLevel();
  level.vertices.Release();
  level.sidedefs.Release();
  level.linedefs.Release();
  level.sectors.Release();
  level.segs.Release();
  level.subsectors.Release();
  level.nodes.Release();
  level.vertex_tips.Release();
}
