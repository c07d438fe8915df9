// Placeholder: replaced by the real implementation.
#include "blockmap/blockmap.h"
#include "engine/report.h"
BlockGrid &CurrentGrid() {
  static BlockGrid grid;
  return grid;
}

BBox FindLineBounds() {
  FailInternal("FindLineBounds is not built yet");
}

void SetupBlockGrid() {
  FailInternal("SetupBlockGrid is not built yet");
}

void BuildBlockmap() {
  FailInternal("BuildBlockmap is not built yet");
}
