// Placeholder: replaced by the real implementation.
#include "level/pruning.h"
#include "engine/report.h"

void LinkDuplicateVertices() {
  FailInternal("LinkDuplicateVertices is not built yet");
}

void LinkDuplicateSidedefs() {
  FailInternal("LinkDuplicateSidedefs is not built yet");
}

void CompactLinedefs() {
  FailInternal("CompactLinedefs is not built yet");
}

void CompactVertices() {
  FailInternal("CompactVertices is not built yet");
}

void CompactSidedefs() {
  FailInternal("CompactSidedefs is not built yet");
}

void CompactSectors() {
  FailInternal("CompactSectors is not built yet");
}

int CompareVertexPlaces(int, int) {
  FailInternal("CompareVertexPlaces is not built yet");
}

int CompareSidedefContents(int, int) {
  FailInternal("CompareSidedefContents is not built yet");
}
