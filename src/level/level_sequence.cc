// Placeholder: replaced by the real implementation.
#include "level/level_sequence.h"
#include "engine/report.h"

bool NormalNodesPresent() {
  FailInternal("NormalNodesPresent is not built yet");
}

void ReadLevel() {
  FailInternal("ReadLevel is not built yet");
}

void WriteLevel(Node *) {
  FailInternal("WriteLevel is not built yet");
}
