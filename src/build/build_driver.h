// The build driver: RunBuild (declared in build/tarvik.h) and the per-level
// pipeline, with the progress state the partition search advances.
#ifndef TARVIK_BUILD_BUILD_DRIVER_H
#define TARVIK_BUILD_BUILD_DRIVER_H

// Progress within the current level, 0 to 100, shown on bar 1.
extern int level_progress;
// 10 x the number of levels finished, the base of bar 2.
extern int file_progress_base;

// Sends bar 1 = level_progress and bar 2 = file_progress_base +
// level_progress / 10 to the host.
void ShowLevelProgress();

#endif
