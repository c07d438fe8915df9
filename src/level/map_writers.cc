// Placeholder: replaced by the real implementation.
#include "level/map_writers.h"
#include "engine/report.h"

void PutSectorLump() {
  FailInternal("PutSectorLump is not built yet");
}

void PutSidedefLump() {
  FailInternal("PutSidedefLump is not built yet");
}

void PutLinedefLump() {
  FailInternal("PutLinedefLump is not built yet");
}

void PutHexenLinedefLump() {
  FailInternal("PutHexenLinedefLump is not built yet");
}
