// Placeholder: replaced by the real implementation.
#include "reject/reject.h"
#include "engine/report.h"

void BuildSimpleReject() {
  FailInternal("BuildSimpleReject is not built yet");
}

void MergeSectorGroups() {
  FailInternal("MergeSectorGroups is not built yet");
}
