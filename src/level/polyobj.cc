// Placeholder: replaced by the real implementation.
#include "level/polyobj.h"
#include "engine/report.h"

void ScanPolyobjSpots() {
  FailInternal("ScanPolyobjSpots is not built yet");
}

void ClaimPolyobjSector(double, double) {
  FailInternal("ClaimPolyobjSector is not built yet");
}
