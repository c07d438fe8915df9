// Placeholder: replaced by the real implementation.
#include "bsp/node_writers.h"
#include "engine/report.h"

void PutVertices(const char *, bool) {
  FailInternal("PutVertices is not built yet");
}

void PutV2Vertices() {
  FailInternal("PutV2Vertices is not built yet");
}

void PutSegs() {
  FailInternal("PutSegs is not built yet");
}

void PutGLSegs() {
  FailInternal("PutGLSegs is not built yet");
}

void PutSubsecLump(const char *, bool) {
  FailInternal("PutSubsecLump is not built yet");
}

void PutNodes(const char *, bool, Node *) {
  FailInternal("PutNodes is not built yet");
}
