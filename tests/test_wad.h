// A WAD a test reads, walks level by level and writes with the engine's WAD
// steps and its TestHost's settings. Each level comes in a fresh TestLevel.
#ifndef TARVIK_TESTS_TEST_WAD_H
#define TARVIK_TESTS_TEST_WAD_H

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_host.h"
#include "test_level.h"
#include "wad_fixture.h"
#include "wad/level_lumps.h"
#include "wad/wad_file.h"

class TestWad {
 public:
  explicit TestWad(TestHost &host) : host_(host) {}
  ~TestWad();
  TestWad(const TestWad &) = delete;
  TestWad &operator=(const TestWad &) = delete;

  // The engine's read and write steps: a result code, with the host's
  // error_text set.
  int Load(const char *path);
  int Save(const char *path);
  // Closes the files and drops every entry (a begun output is removed).
  void Release();

  // The next level of the WAD in a fresh TestLevel (the one before has its
  // GL marker placed and is gone); nullptr, and no current level, at the
  // end. After the end, the first level comes again.
  TestLevel *NextLevel();
  // The level NextLevel gave last, or nullptr.
  TestLevel *level() { return level_.get(); }
  // The current level again, empty, on the same lumps: as a new
  // TestLevel would start it. nullptr when there is no current level.
  TestLevel *FreshLevel();

  WadFile wad;

 private:
  void DropLevel();  // without placing its GL marker

  TestHost &host_;
  Lump *marker_ = nullptr;
  std::unique_ptr<LevelLumps> lumps_;
  std::unique_ptr<TestLevel> level_;
};

// Writes a WAD holding one level (the marker is added when `lumps` does not
// start with it), loads it into wad and returns its first level. Returns
// nullptr (and the test fails) when either step did not succeed.
inline TestLevel *LoadFixtureLevel(TestWad &wad, const std::vector<FixtureLump> &lumps,
                                   const std::string &level_name = "MAP01") {
  std::vector<FixtureLump> all;
  if (lumps.empty() || lumps.front().name != level_name) all.push_back({level_name, {}});
  all.insert(all.end(), lumps.begin(), lumps.end());
  std::string path = WriteTempWad(all);
  if (wad.Load(path.c_str()) != 0) {
    ADD_FAILURE() << "LoadWad failed on the fixture level";
    return nullptr;
  }
  TestLevel *level = wad.NextLevel();
  if (!level) ADD_FAILURE() << "the fixture holds no level " << level_name;
  return level;
}

#endif

