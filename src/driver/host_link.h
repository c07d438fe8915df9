// The host's callbacks as the engine's Report and Progress, for everything
// that runs on the thread that called RunBuild.
#ifndef TARVIK_DRIVER_HOST_LINK_H
#define TARVIK_DRIVER_HOST_LINK_H

#include <string>

#include "base/progress.h"
#include "base/report.h"
#include <tarvik/tarvik.h>

class HostReport : public Report {
 public:
  HostReport(const BuildFuncs &funcs, bool show_minor_warnings)
      : Report(show_minor_warnings), funcs_(funcs) {}

  // Tells the host of a fatal error (its report_fatal may end the process).
  void Fatal(const FatalError &error) const;

 protected:
  void Emit(const char *frame, const std::string &text) override;

 private:
  const BuildFuncs &funcs_;
};

// The host's display: the one bar of reading or writing a WAD, and the two
// bars of a build: bar 1 the level being built (0 to 100), bar 2 the file
// (10 for each level).
class HostProgress : public Progress, public FileProgress {
 public:
  HostProgress(const BuildFuncs &funcs, const BuildComms &comms) : funcs_(funcs), comms_(comms) {}

  void Tick() override;
  bool Cancelled() override;
  void LevelSteps(int steps) override;
  void LevelHeading(const std::string &heading) override;

  void BeginLumps(const std::string &title, const std::string &text, int limit) override;
  void LumpValue(int count) override;
  void EndLumps() override;

  // The host's callbacks one by one.
  void Begin(int kind);
  void Title(const std::string &title);
  void BarValue(int bar, int count);
  void BarLimit(int bar, int limit);
  void BarText(int bar, const std::string &text);
  void End();

  // The build's display, for a file of level_count levels.
  void BeginFile(const std::string &path, int level_count);
  // Bar 1 back to the start of a level.
  void BeginLevel();
  // Bar 1 at the given steps of the level, bar 2 following it.
  void ShowLevelAt(int steps);
  // Bar 2 past one more level.
  void EndLevel();

 private:
  const BuildFuncs &funcs_;
  const BuildComms &comms_;
  int level_steps_ = 0;  // of the level being built, 0 to 100
  int file_base_ = 0;    // 10 x the levels finished
};

#endif
