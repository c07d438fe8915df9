// Placeholder: replaced by the real implementation.
#include "bsp/vertex_tips.h"
#include "engine/report.h"

void BuildVertexTips() {
  FailInternal("BuildVertexTips is not built yet");
}

void AddTip(Vertex *, VertexTip *) {
  FailInternal("AddTip is not built yet");
}

ProbeResult ProbeVertex(const Vertex *, double, double) {
  FailInternal("ProbeVertex is not built yet");
}

Vertex *MakeSplitVertex(const Seg *, double, double) {
  FailInternal("MakeSplitVertex is not built yet");
}

Vertex *NewVertexDegenerate(const Vertex *, const Vertex *) {
  FailInternal("NewVertexDegenerate is not built yet");
}
