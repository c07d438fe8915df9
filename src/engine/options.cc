// Placeholder: replaced by the real implementation.
#include "engine/tarvik.h"
#include "engine/report.h"

int ParseOptions(BuildInfo &, BuildComms &, const char *const *, int) {
  FailInternal("ParseOptions is not built yet");
}

int ValidateSettings(BuildInfo &, BuildComms &) {
  FailInternal("ValidateSettings is not built yet");
}
