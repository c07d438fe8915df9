// Placeholder: replaced by the real implementation.
#include "bsp/tree_finishing.h"
#include "engine/report.h"

void OrderAllSubsectors() {
  FailInternal("OrderAllSubsectors is not built yet");
}

void CheckSubsectorSectors(Subsector *) {
  FailInternal("CheckSubsectorSectors is not built yet");
}

void SnapAllSubsecs() {
  FailInternal("SnapAllSubsecs is not built yet");
}

void SnapSubsecSegs(Subsector *) {
  FailInternal("SnapSubsecSegs is not built yet");
}

void DropMinisegs() {
  FailInternal("DropMinisegs is not built yet");
}

int TreeHeight(const Node *) {
  FailInternal("TreeHeight is not built yet");
}
