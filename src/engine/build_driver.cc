// Placeholder: replaced by the real implementation.
#include "engine/build_driver.h"
#include "engine/tarvik.h"
#include "engine/report.h"
// Both counters start at zero and have external linkage, so every source that declares them extern
// shares one copy for the whole process.
int level_progress = 0;
int file_progress_base = 0;

int RunBuild(const BuildInfo &, const BuildFuncs &, BuildComms &) {
  FailInternal("RunBuild is not built yet");
}

void ShowLevelProgress() {
  FailInternal("ShowLevelProgress is not built yet");
}

int BuildLevel() {
  FailInternal("BuildLevel is not built yet");
}

void ReleaseRunState() {
  FailInternal("ReleaseRunState is not built yet");
}
