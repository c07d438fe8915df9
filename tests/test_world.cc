#include "test_world.h"

#include <memory>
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
    if (host && host->funcs.report_message) host->funcs.report_message(host->funcs.context, frame, text.c_str());
  }
};

class ForwardProgress : public Progress {
 public:
  TestHost *host = nullptr;
  HostProgress &Target() {
    if (!target_ || target_host_ != host) {
      target_ = host ? std::make_unique<HostProgress>(host->funcs, host->comms)
                     : std::make_unique<HostProgress>(kNoFuncs, kNoComms);
      target_host_ = host;
    }
    return *target_;
  }
  void Begin(int kind) override { Target().Begin(kind); }
  void Title(const std::string &title) override { Target().Title(title); }
  void BarValue(int bar, int count) override { Target().BarValue(bar, count); }
  void BarLimit(int bar, int limit) override { Target().BarLimit(bar, limit); }
  void BarText(int bar, const std::string &text) override { Target().BarText(bar, text); }
  void End() override { Target().End(); }
  void Tick() override { Target().Tick(); }
  bool Cancelled() override { return Target().Cancelled(); }
  void LevelSteps(int steps) override { Target().LevelSteps(steps); }

 private:
  std::unique_ptr<HostProgress> target_;
  TestHost *target_host_ = nullptr;
};

struct World {
  ForwardReport report;
  ForwardProgress progress;
  WadFile wad;
  Lump *marker = nullptr;
  std::unique_ptr<LevelLumps> lumps;
  std::unique_ptr<Level> level;
  std::unique_ptr<BspBuild> bsp;
  BlockGrid grid;
};

World &TheWorld() {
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

// The level object stays the same one, emptied, so that a test may hold
// on to it across AdvanceLevel.
void MakeLevel() {
  World &world = TheWorld();
  world.bsp.reset();
  world.lumps.reset();
  if (world.marker) world.lumps = std::make_unique<LevelLumps>(*world.marker);
  if (!world.level) {
    world.level = std::make_unique<Level>(world.report, world.progress, world.lumps.get());
    return;
  }
  Level &level = *world.level;
  level.vertices.Release();
  level.linedefs.Release();
  level.sidedefs.Release();
  level.sectors.Release();
  level.segs.Release();
  level.subsectors.Release();
  level.nodes.Release();
  level.vertex_tips.Release();
  level.normal_vertex_count = level.map_vertex_count = level.gl_vertex_count = 0;
  level.next_seg_index = level.next_node_index = 0;
  level.make_normal_nodes = level.make_gl_nodes = level.is_hexen = level.is_text = 0;
  level.has_normal_nodes = 0;
  level.lumps = world.lumps.get();
}

}  // namespace

void ReleaseLevel() {
  MakeLevel();
  TheWorld().grid = BlockGrid();
}

Level &CurrentLevel() {
  World &world = TheWorld();
  if (!world.level) MakeLevel();
  return *world.level;
}

BspBuild &TestBsp() {
  World &world = TheWorld();
  Level &level = CurrentLevel();
  const BuildInfo &info = TestInfo();
  if (!world.bsp) world.bsp = std::make_unique<BspBuild>(level, 7, false);
  world.bsp->split_factor = info.split_factor;
  world.bsp->v1_gl_vertices = info.v1_gl_vertices != 0;
  return *world.bsp;
}

BlockGrid &CurrentGrid() { return TheWorld().grid; }

bool AdvanceLevel() {
  World &world = TheWorld();
  if (world.lumps && world.marker) world.lumps->PlaceGLMarker(world.wad.directory);
  std::vector<Lump *> markers = LevelMarkers(world.wad);
  Lump *next = nullptr;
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
  if (host) host->comms.error_text = error;
  return loaded ? BuildSucceeded : BuildReadFailed;
}

int SaveWad(const char *path) {
  World &world = TheWorld();
  if (world.lumps && world.marker) world.lumps->PlaceGLMarker(world.wad.directory);
  std::string error;
  bool saved = SaveWad(world.wad, path, world.report, world.progress, &error);
  if (world.report.host) world.report.host->comms.error_text = error;
  return saved ? BuildSucceeded : BuildWriteFailed;
}

void ReleaseWads() {
  World &world = TheWorld();
  world.marker = nullptr;
  ReleaseLevel();
  ReleaseWad(world.wad);
}
