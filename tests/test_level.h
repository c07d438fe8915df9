// The state a test builds one level in, made fresh for every test (or every
// level of a WAD): the level's records, the node builder's state and the
// block grid, reporting to the test's TestHost. Nothing outlives it, so no
// field of one test's level can reach the next. This is the one place
// tests construct a Level, a BspBuild and a BlockGrid.
#ifndef TARVIK_TESTS_TEST_LEVEL_H
#define TARVIK_TESTS_TEST_LEVEL_H

#include <cstdint>
#include <string>
#include <vector>

#include "blockmap/blockmap.h"
#include "bsp/bsp_build.h"
#include "level/level.h"
#include "test_host.h"
#include "wad/level_lumps.h"

struct TestLevel {
  // A level with the host's settings as they are now (split factor, GL
  // vertex form); with lumps when it comes from a WAD.
  explicit TestLevel(TestHost &host, LevelLumps *lumps = nullptr)
      : host(host),
        lumps(lumps),
        level(lumps ? lumps->name() : std::string()),
        bsp(level, host.report, host.progress, host.info.split_factor,
            host.info.v1_gl_vertices != 0) {}
  TestLevel(const TestLevel &) = delete;
  TestLevel &operator=(const TestLevel &) = delete;

  // Stores a writer's bytes among the level's lumps, as the level's build
  // does.
  void Store(const char *name, const std::vector<uint8_t> &bytes) { Put(lumps->NewLevelLump(name), bytes); }
  void StoreGL(const char *name, const std::vector<uint8_t> &bytes) { Put(lumps->NewGLLump(name), bytes); }

  TestHost &host;
  LevelLumps *lumps;  // none for records made in memory
  Level level;
  BspBuild bsp;
  BlockGrid grid;

 private:
  static void Put(Lump *lump, const std::vector<uint8_t> &bytes) {
    if (!bytes.empty()) AddToLump(lump, bytes.data(), bytes.size());
  }
};

#endif
