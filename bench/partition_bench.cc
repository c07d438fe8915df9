// Micro-benchmarks of the node build's hot paths on the two largest levels
// of freedoom2.wad: the partition search on a level's root, and the
// division of the root's segs by the chosen partition; and the whole node
// tree of the nested-ring level (tests/ring_level.h), thousands deep.
//
//   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release && cmake --build build-bench --target tarvik_bench
//   build-bench/tarvik_bench
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "blockmap/blockmap.h"
#include "bsp/make_segs.h"
#include "bsp/node_tree.h"
#include "bsp/partition_search.h"
#include "bsp/seg_blocks.h"
#include "bsp/seg_division.h"
#include "base/report.h"
#include <tarvik/tarvik.h>
#include "level/level.h"
#include "driver/level_build.h"
#include "ring_level.h"
#include "wad/level_lumps.h"
#include "wad/wad_reader.h"
#include "test_host.h"
#include "test_wad.h"

namespace {

void Fatal(void *, const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::exit(1);
}
void Silent(void *, const char *, ...) {}
void NoTick(void *) {}
int NoDisplay(void *, int) { return 0; }
void NoTitle(void *, const char *) {}
void NoBar(void *, int, int) {}
void NoText(void *, int, const char *) {}
void NoEnd(void *) {}

const BuildFuncs kSilentHost{Fatal, Silent, NoTick, NoDisplay, NoTitle,
                             NoBar, NoBar,  NoText, NoEnd};

std::string WadPath() {
  const char *dir = std::getenv("TARVIK_WAD_DIR");
  return std::string(dir && *dir ? dir : "/usr/share/games/doom") + "/freedoom2.wad";
}

// The whole run's state for one level: freedoom2.wad loaded, the level
// current, its segs filed in a fresh root block.
class LevelFixture {
 public:
  explicit LevelFixture(const std::string &level, const std::string &path = WadPath()) {
    host_.funcs = kSilentHost;
    host_.funcs.context = &host_;
    host_.info.rebuild_normal_nodes = 1;
    host_.info.hide_progress = 1;
    loaded_ = wad_.Load(path.c_str()) == 0;
    while (loaded_ && wad_.NextLevel())
      if (wad_.level()->level.name() == level) {
        found_ = true;
        break;
      }
  }
  bool ok() const { return loaded_ && found_; }

  // The level read afresh, its segs filed in a new root block.
  SegBlock *FreshRoot() {
    TestLevel &test = *wad_.FreshLevel();
    ReadLevelMap(host_.info, *test.lumps, test.bsp);
    SetupBlockGrid(test.grid, test.level, host_.report);
    return MakeSegs(test.bsp, BlockGridArea(test.grid));
  }

  TestHost &host() { return host_; }
  BspBuild &bsp() { return wad_.level()->bsp; }

 private:
  TestHost host_;
  TestWad wad_{host_};
  bool loaded_ = false;
  bool found_ = false;
};

void ChooseRootPartition(benchmark::State &state, const char *level) {
  LevelFixture fixture(level);
  if (!fixture.ok()) {
    state.SkipWithError("freedoom2.wad or the level is missing");
    return;
  }
  SegBlock *root = fixture.FreshRoot();
  state.counters["segs"] = root->real_count + root->mini_count;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ChoosePartition(fixture.host().progress, fixture.bsp().split_factor(), root, 4));
  }
}

void DivideRootSegs(benchmark::State &state, const char *level) {
  LevelFixture fixture(level);
  if (!fixture.ok()) {
    state.SkipWithError("freedoom2.wad or the level is missing");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    SegBlock *root = fixture.FreshRoot();
    const Seg *partition = ChoosePartition(fixture.host().progress, fixture.bsp().split_factor(), root, 4);
    SegBlock *left = TakeBlock(fixture.bsp());
    SegBlock *right = TakeBlock(fixture.bsp());
    *left = *root;
    left->children[0] = left->children[1] = nullptr;
    left->seg_list = nullptr;
    left->real_count = left->mini_count = 0;
    *right = *left;
    Intersection *cuts = nullptr;
    state.ResumeTiming();

    SeparateSegs(fixture.bsp(), root, partition, left, right, &cuts);
    MakeMinisegs(fixture.bsp(), partition, left, right, &cuts);

    state.PauseTiming();
    RecycleBlock(fixture.bsp(), left);
    RecycleBlock(fixture.bsp(), right);
    state.ResumeTiming();
  }
}

// The whole node tree of the nested-ring level, from its root block.
void BuildRingTree(benchmark::State &state) {
  const std::string path = "/tmp/tarvik_bench_rings_" + std::to_string(getpid()) + ".wad";
  if (!WriteRingLevel(path, RingShape{})) {
    state.SkipWithError("cannot write the ring level");
    return;
  }
  {
    LevelFixture fixture("MAP01", path);
    for (auto _ : state) {
      state.PauseTiming();
      SegBlock *root = fixture.FreshRoot();
      state.ResumeTiming();
      Node *node = nullptr;
      Subsector *subsector = nullptr;
      benchmark::DoNotOptimize(BuildNodeTree(fixture.bsp(), root, &node, &subsector, 0));
    }
  }
  std::remove(path.c_str());
}

BENCHMARK(BuildRingTree)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ChooseRootPartition, MAP12, "MAP12")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ChooseRootPartition, MAP28, "MAP28")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DivideRootSegs, MAP12, "MAP12")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DivideRootSegs, MAP28, "MAP28")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
