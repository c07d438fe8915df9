// Where the engine shows how far it has come, and learns whether to stop:
// the host's display and tick as the engine's layers see them. The build
// layer gives each level its own, so a level built on a worker thread never
// calls the host.
#ifndef TARVIK_BASE_PROGRESS_H
#define TARVIK_BASE_PROGRESS_H

#include <string>

// The two displays (the host's display kinds).
constexpr int TWO_BAR_DISPLAY = 1;  // building: bar 1 the level, bar 2 the file
constexpr int ONE_BAR_DISPLAY = 2;  // reading or writing: bar 1 the lumps

class Progress {
 public:
  virtual ~Progress() = default;

  virtual void Begin(int kind) = 0;
  virtual void Title(const std::string &title) = 0;
  virtual void BarValue(int bar, int count) = 0;
  virtual void BarLimit(int bar, int limit) = 0;
  virtual void BarText(int bar, const std::string &text) = 0;
  virtual void End() = 0;

  // Called often from long loops.
  virtual void Tick() = 0;
  virtual bool Cancelled() = 0;

  // The level being built advanced by `steps` of its 100.
  virtual void LevelSteps(int steps) = 0;
};

#endif
