/*
 * Keeps one static World and hands out its parts through free functions. SetTestHost chooses where
 * reports go, LoadWad fills the WAD, AdvanceLevel steps through its level markers and SaveWad
 * writes it. The level and the BspBuild are made when first asked for, and changing the marker
 * goes together with a fresh level. The report and progress objects look up the host at each call,
 * so code that holds a reference to them follows a change of host.
 */
#include "test_world.h"

#include <memory>
#include <optional>
#include <string>

#include "blockmap/blockmap.h"
#include "bsp/bsp_build.h"
#include "build/host_link.h"
#include "level/level.h"
#include "wad/wad_file.h"
#include "test_host.h"
#include "wad/level_lumps.h"
#include "wad/level_selection.h"
#include "wad/wad_reader.h"
#include "wad/wad_writer.h"

namespace {

// Default tables for a HostProgress made while no host is set.
const BuildFuncs kNoFuncs{};
const BuildComms kNoComms{};

// Sends everything to the current TestHost, or nowhere.
class ForwardReport : public Report {
 public:
  ForwardReport() : Report(false) {}
  TestHost *host = nullptr;
  bool shows_minor_warnings() const override {
    return host && host->info.show_minor_warnings != 0;
  }

 protected:
  void Emit(const char *frame, const std::string &text) override {
    if (host && host->funcs.report_message) host->funcs.report_message(frame, text.c_str());
  }
};

// Passes each call to a HostProgress made for the host that is current at that moment. It has both
// interfaces, so the one object serves BspBuild as well as the WAD read and write steps.
class ForwardProgress : public Progress, public FileProgress {
 public:
  TestHost *host = nullptr;
  HostProgress &Target() {
    // The test for an empty target_ covers a first call without a host, when target_host_ and host
    // are both null and so compare equal.
    if (!target_ || target_host_ != host) {
      target_ = host ? std::make_unique<HostProgress>(host->funcs, host->comms)
                     : std::make_unique<HostProgress>(kNoFuncs, kNoComms);
      target_host_ = host;
    }
    return *target_;
  }
  void Tick() override { Target().Tick(); }
  bool Cancelled() override { return Target().Cancelled(); }
  void LevelSteps(int steps) override { Target().LevelSteps(steps); }
  void LevelHeading(const std::string &heading) override { Target().LevelHeading(heading); }
  void BeginLumps(const std::string &title, const std::string &text, int limit) override {
    Target().BeginLumps(title, text, limit);
  }
  void LumpValue(int count) override { Target().LumpValue(count); }
  void EndLumps() override { Target().EndLumps(); }

 private:
  std::unique_ptr<HostProgress> target_;
  TestHost *target_host_ = nullptr;
};

// Members are destroyed from last to first, so the order matters: bsp goes before the level,
// progress and report it was built with, and lumps goes before the wad its marker belongs to.
struct World {
  ForwardReport report;
  ForwardProgress progress;
  WadFile wad;
  // Not owned: it points to a lump of wad, and is null before the first level and after the last.
  Lump *marker = nullptr;
  std::unique_ptr<LevelLumps> lumps;
  // Made again in place for each level: a test may hold on to it across
  // AdvanceLevel.
  std::optional<Level> level;
  std::unique_ptr<BspBuild> bsp;
  BlockGrid grid;
};

World &TheWorld() {
  // Made on first use and shared by all tests of the process, so a WAD or level stays here until
  // it is released or replaced.
  static World world;
  return world;
}

}  // namespace

const BuildInfo &TestInfo() {
  static const BuildInfo defaults{};
  TestHost *host = TheWorld().report.host;
  return host ? host->info : defaults;
}

void SetTestHost(TestHost *host) {
  World &world = TheWorld();
  // Both forwarders must name the same host, since TestInfo reads it from report alone. The WAD
  // and the level are left as they are.
  world.report.host = host;
  world.progress.host = host;
  world.report.ResetCounts();
}

WadFile &TheWad() { return TheWorld().wad; }
Report &TestReport() { return TheWorld().report; }
Progress &TestProgress() { return TheWorld().progress; }
int SeriousWarnings() { return TheWorld().report.serious_warnings(); }
int MinorWarnings() { return TheWorld().report.minor_warnings(); }

namespace {

void MakeLevel() {
  World &world = TheWorld();
  // The BspBuild was made on the level that emplace destroys below, so it goes first.
  world.bsp.reset();
  world.lumps.reset();
  if (world.marker) world.lumps = std::make_unique<LevelLumps>(*world.marker);
  world.level.emplace(world.lumps ? world.lumps->name() : std::string());
}

}  // namespace

void ReleaseLevel() {
  MakeLevel();
  // Only here is the grid emptied; a level made on demand by CurrentLevel leaves it alone.
  TheWorld().grid = BlockGrid();
}

Level &CurrentLevel() {
  World &world = TheWorld();
  if (!world.level) MakeLevel();
  return *world.level;
}

BspBuild &TestBsp() {
  World &world = TheWorld();
  // Comes before the look at world.bsp, because making a missing level also drops the BspBuild.
  Level &level = CurrentLevel();
  const BuildInfo &info = TestInfo();
  // The settings are the current host's: a new host's make a new build.
  if (!world.bsp || world.bsp->split_factor() != info.split_factor ||
      world.bsp->v1_gl_vertices() != (info.v1_gl_vertices != 0))
    world.bsp = std::make_unique<BspBuild>(level, world.report, world.progress, info.split_factor,
                                           info.v1_gl_vertices != 0);
  return *world.bsp;
}

LevelLumps *CurrentLumps() { return TheWorld().lumps.get(); }

void StoreLevelLump(const char *name, const std::vector<uint8_t> &bytes) {
  // Needs a current level marker. The lump is made even for empty bytes, so the level still gets
  // the entry.
  Lump *lump = CurrentLumps()->NewLevelLump(name);
  if (!bytes.empty()) AddToLump(lump, bytes.data(), bytes.size());
}

BlockGrid &CurrentGrid() { return TheWorld().grid; }

bool AdvanceLevel() {
  World &world = TheWorld();
  // Must happen before ReleaseLevel, which replaces these lumps.
  if (world.lumps && world.marker) world.lumps->PlaceGLMarker(world.wad.directory);
  std::vector<Lump *> markers = LevelMarkers(world.wad);
  Lump *next = nullptr;
  // Without a marker the first level is taken. With MAP01 current, the loop sets passed at MAP01
  // and takes MAP02 on the next turn; after the last level next stays null, so a further call
  // starts over.
  bool passed = world.marker == nullptr;
  for (Lump *marker : markers) {
    if (passed) {
      next = marker;
      break;
    }
    if (marker == world.marker) passed = true;
  }
  world.marker = next;
  world.wad.current_level = next;
  ReleaseLevel();
  return next != nullptr;
}

const std::string &GetLevelName() { return CurrentLevel().name(); }

int LoadWad(const char *path) {
  World &world = TheWorld();
  // Cleared before ReleaseLevel, which would otherwise make new lumps on the old WAD's marker.
  world.marker = nullptr;
  world.wad.current_level = nullptr;
  ReleaseLevel();
  const BuildInfo &info = TestInfo();
  WadReadOptions options;
  options.load_everything = info.load_everything != 0;
  options.write_gwa = info.write_gwa != 0;
  options.level_patterns = SplitLevelPatterns(info.level_patterns);
  TestHost *host = world.report.host;
  std::string error;
  bool loaded = LoadWad(world.wad, path, options, world.report, world.progress, &error);
  // Set on success too, replacing the text of an earlier call; without a host only the result code
  // tells of a failure.
  if (host) host->comms.error_text = error;
  return loaded ? BuildSucceeded : BuildReadFailed;
}

int SaveWad(const char *path) {
  World &world = TheWorld();
  // The current level has not been left through AdvanceLevel, so its GL marker is placed here.
  if (world.lumps && world.marker) world.lumps->PlaceGLMarker(world.wad.directory);
  std::string error;
  bool saved = SaveWad(world.wad, path, world.report, world.progress, &error);
  if (world.report.host) world.report.host->comms.error_text = error;
  return saved ? BuildSucceeded : BuildWriteFailed;
}

void ReleaseWads() {
  World &world = TheWorld();
  // As in LoadWad, the marker goes first, so that no lumps refer to the WAD when its entries are
  // released.
  world.marker = nullptr;
  ReleaseLevel();
  ReleaseWad(world.wad);
}
