// The build of one level: everything it holds (its map, the node builder's
// records and pools, the block grid, its lumps, where its texts and ticks
// go) lives in one object, which reads the level's lumps and writes its new
// ones. Builds of different levels share nothing, so they may run on
// different threads.
#ifndef TARVIK_DRIVER_LEVEL_BUILD_H
#define TARVIK_DRIVER_LEVEL_BUILD_H

#include <cstdint>
#include <vector>

#include "base/progress.h"
#include "base/report.h"
#include "base/thread_budget.h"
#include "blockmap/blockmap.h"
#include "bsp/bsp_build.h"
#include <tarvik/tarvik.h>
#include "level/level.h"
#include "wad/level_lumps.h"

class MapTables;

class LevelBuild {
 public:
  // threads: how many threads the level's parallel steps (the partition
  // search, the line-of-sight table) may use; with a budget, only as many
  // as it has free at the time of each step.
  LevelBuild(const BuildInfo &info, LevelLumps &lumps, Report &report, Progress &progress,
             int threads = 1, ThreadBudget *budget = nullptr);
  LevelBuild(const LevelBuild &) = delete;
  LevelBuild &operator=(const LevelBuild &) = delete;

  // Builds the level into its lumps: BuildSucceeded or BuildCancelled. A
  // fatal error throws FatalError.
  int Run();

 private:
  // The steps of reading and writing, in level_build_steps.cc.
  void CheckLinedefNumbers(int limit);
  int HighestNormalVertex();
  void WriteLumps(Node *root);
  void WriteGLLumps(const std::vector<Node *> &order);
  void WriteNormalLumps(const std::vector<Node *> &order);
  void WriteMapLumps();
  void WriteTextLevelNodes(Node *root);
  void WriteBlockmapAndReject(MapTables &tables);
  std::vector<uint8_t> BuildSightRejectOnBorrowedThreads();
  void Finish(Node *root);

  void StoreLevelLump(const char *name, const std::vector<uint8_t> &bytes);
  void StoreGLLump(const char *name, const std::vector<uint8_t> &bytes);

  const BuildInfo &info_;
  LevelLumps &lumps_;
  Report &report_;
  Progress &progress_;
  Level level_;
  BspBuild bsp_;
  BlockGrid grid_;
};

// The first step of a level's build: reads the level's map into
// bsp.level() (pruned as the settings say) and prepares it for the node
// builder. Tools that drive the node builder themselves call it too.
void ReadLevelMap(const BuildInfo &info, LevelLumps &lumps, BspBuild &bsp);

// True when the level holds NODES and non-blank SEGS and SSECTORS.
bool NormalNodesPresent(const LevelLumps &lumps);

#endif
