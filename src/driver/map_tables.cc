/*
 * Builds the blockmap and, when the settings ask for it, the simple reject table, on a borrowed
 * thread or else on the caller's when the blockmap is taken. TakeReject must follow TakeBlockmap,
 * which alone joins the thread, releases the held texts and rethrows a failure.
 */
#include "driver/map_tables.h"

#include <utility>

#include "reject/reject.h"

MapTables::MapTables(const Settings &settings, BlockGrid &grid, Level &level, Report &report,
                     Progress &progress, ThreadBudget *budget)
    : settings_(settings),
      grid_(grid),
      level_(level),
      report_(report),
      progress_(progress),
      budget_(budget),
      quiet_(progress),
      held_(report.shows_minor_warnings()) {}

MapTables::~MapTables() { Wait(); }

void MapTables::Start() {
  // Only a thread the budget lends: without a budget the level's threads
  // are all the search's, and may all be busy.
  if (!budget_ || budget_->Take(1) == 0) return;
  thread_ = std::thread([this] {
    Build(quiet_);
    budget_->Give(1);
  });
}

void MapTables::Build(Progress &progress) {
  try {
    blockmap_ = BuildBlockmap(grid_, level_, settings_.block_limit, held_, progress);
    if (settings_.simple_reject) reject_ = BuildSimpleReject(level_, held_, progress);
  } catch (...) {
    // An exception leaving the thread's function would end the program, so it waits here for
    // TakeBlockmap.
    failure_ = std::current_exception();
  }
  // Set after a failure too, so that TakeBlockmap does not build again.
  built_ = true;
}

void MapTables::Wait() {
  if (thread_.joinable()) thread_.join();
}

std::vector<uint8_t> MapTables::TakeBlockmap() {
  Wait();
  if (!built_) Build(progress_);
  held_.ReleaseTo(report_);
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  return std::move(blockmap_);
}
