// Placeholder: replaced by the real implementation.
#include "wad/wad_reader.h"
#include "wad/wad_file.h"
#include "engine/report.h"
const char *const LevelLumpNames[12] = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS", "NODES", "SECTORS", "REJECT", "BLOCKMAP", "BEHAVIOR", "SCRIPTS"};
const char *const GLLumpNames[5] = {"GL_VERT", "GL_SEGS", "GL_SSECT", "GL_NODES", "GL_PVS"};

int LoadWad(const char *) {
  FailInternal("LoadWad is not built yet");
}

void ReleaseWads() {
  FailInternal("ReleaseWads is not built yet");
}
