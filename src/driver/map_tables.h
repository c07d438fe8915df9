// BLOCKMAP and the simple REJECT of a binary level, built beside the node
// lumps. Both read only the map records, which the node lumps' writers only
// read too, so they go to a thread of their own when the run's budget has
// one free, and are built in turn when it has none. Their texts are held
// and passed on where the one-thread build gives them, so the thread count
// changes no byte and no message.
#ifndef TARVIK_DRIVER_MAP_TABLES_H
#define TARVIK_DRIVER_MAP_TABLES_H

#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

#include "base/progress.h"
#include "base/report.h"
#include "base/thread_budget.h"
#include "blockmap/blockmap.h"
#include "level/level.h"

class MapTables {
 public:
  struct Settings {
    int block_limit = 0;       // BuildInfo::blockmap_limit
    bool simple_reject = true;  // build the simple REJECT too
  };

  MapTables(const Settings &settings, BlockGrid &grid, Level &level, Report &report,
            Progress &progress, ThreadBudget *budget);
  MapTables(const MapTables &) = delete;
  MapTables &operator=(const MapTables &) = delete;
  ~MapTables();

  // Starts the tables on a thread of their own, if the budget lends one.
  void Start();
  // The tables, built now if no thread took them; their texts passed on
  // to the level's report. A fatal error of theirs is thrown from here.
  std::vector<uint8_t> TakeBlockmap();
  std::vector<uint8_t> TakeReject() { return std::move(reject_); }

 private:
  // Ticks nobody: only the level's own thread may tick its progress.
  class Quiet : public Progress {
   public:
    explicit Quiet(Progress &level) : level_(level) {}
    void Tick() override {}
    bool Cancelled() override { return level_.Cancelled(); }
    void LevelSteps(int) override {}
    void LevelHeading(const std::string &) override {}

   private:
    Progress &level_;
  };

  void Build(Progress &progress);
  void Wait();

  const Settings settings_;
  BlockGrid &grid_;
  Level &level_;
  Report &report_;
  Progress &progress_;
  ThreadBudget *budget_;
  Quiet quiet_;
  HeldReport held_;
  std::thread thread_;
  bool built_ = false;
  std::exception_ptr failure_;
  std::vector<uint8_t> blockmap_, reject_;
};

#endif
