// Placeholder: replaced by the real implementation.
#include "wad/level_lumps.h"
#include "engine/report.h"

int LevelCount() {
  FailInternal("LevelCount is not built yet");
}

bool AdvanceLevel() {
  FailInternal("AdvanceLevel is not built yet");
}

const std::string &GetLevelName() {
  FailInternal("GetLevelName is not built yet");
}

Lump *LookupLevelLump(const char *) {
  FailInternal("LookupLevelLump is not built yet");
}

bool LumpIsBlank(const Lump *) {
  FailInternal("LumpIsBlank is not built yet");
}

Lump *NewLevelLump(const char *) {
  FailInternal("NewLevelLump is not built yet");
}

Lump *NewGLLump(const char *) {
  FailInternal("NewGLLump is not built yet");
}

void AddToLump(Lump *, const void *, size_t) {
  FailInternal("AddToLump is not built yet");
}
