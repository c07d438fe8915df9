// The build of one level: everything it holds (its records, the node
// builder's pools, the block grid) lives in one object, which reads the
// level's lumps and writes its new ones. Builds of different levels share
// nothing, so they may run on different threads.
#ifndef TARVIK_BUILD_LEVEL_BUILD_H
#define TARVIK_BUILD_LEVEL_BUILD_H

#include "base/progress.h"
#include "base/report.h"
#include "blockmap/blockmap.h"
#include "bsp/bsp_build.h"
#include "build/tarvik.h"
#include "level/level.h"
#include "wad/level_lumps.h"

class LevelBuild {
 public:
  // search_threads: how many threads may score the candidates of a big node.
  LevelBuild(const BuildInfo &info, LevelLumps &lumps, Report &report, Progress &progress,
             int search_threads = 1);
  LevelBuild(const LevelBuild &) = delete;
  LevelBuild &operator=(const LevelBuild &) = delete;

  // Builds the level into its lumps: BuildSucceeded or BuildCancelled. A
  // fatal error throws FatalError.
  int Run();

 private:
  void Finish(Node *root);

  const BuildInfo &info_;
  Level level_;
  BspBuild bsp_;
  BlockGrid grid_;
};

#endif
