// Placeholder: replaced by the real implementation.
#include "level/map_readers.h"
#include "engine/report.h"

void ReadVertices() {
  FailInternal("ReadVertices is not built yet");
}

void ReadSectors() {
  FailInternal("ReadSectors is not built yet");
}

void ReadSidedefs() {
  FailInternal("ReadSidedefs is not built yet");
}

void ReadLinedefs() {
  FailInternal("ReadLinedefs is not built yet");
}

void ReadHexenLinedefs() {
  FailInternal("ReadHexenLinedefs is not built yet");
}
