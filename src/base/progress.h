// Where the engine shows how far it has come, and learns whether to stop:
// the host's display and tick as the engine's layers see them. The build
// layer gives each level its own Progress, so a level built on a worker
// thread never calls the host.
#ifndef TARVIK_BASE_PROGRESS_H
#define TARVIK_BASE_PROGRESS_H

#include <string>

// The two displays (the host's display kinds).
constexpr int TWO_BAR_DISPLAY = 1;  // building: bar 1 the level, bar 2 the file
constexpr int ONE_BAR_DISPLAY = 2;  // reading or writing: bar 1 the lumps

// What one level's build tells of its progress and asks about stopping.
// Threads: Cancelled may be called from any thread working on the level
// (the partition search scores candidates on helper threads); everything
// else only from the thread that runs the level's build.
class Progress {
 public:
  virtual ~Progress() = default;

  // Called often from long loops.
  virtual void Tick() = 0;
  virtual bool Cancelled() = 0;

  // The level being built advanced by `steps` of its 100.
  virtual void LevelSteps(int steps) = 0;
  // What is being built ("Building GL nodes on MAP01"), once per level.
  virtual void LevelHeading(const std::string &heading) = 0;
};

// The one-bar display of reading or writing a WAD file: the bar counts
// lumps. Only the thread that runs the build calls it.
class FileProgress {
 public:
  virtual ~FileProgress() = default;

  // Opens the display: its title, the bar's text and its limit, at 0.
  virtual void BeginLumps(const std::string &title, const std::string &text, int limit) = 0;
  virtual void LumpValue(int count) = 0;
  virtual void EndLumps() = 0;
  // Called often from long loops.
  virtual void Tick() = 0;
};

#endif
