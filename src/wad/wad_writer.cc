// Placeholder: replaced by the real implementation.
#include "wad/wad_writer.h"
#include "engine/report.h"

int SaveWad(const char *) {
  FailInternal("SaveWad is not built yet");
}
