// The state engine tests work on, in one place: the WAD of the test, the
// level being built (records, lumps, the node builder's and the block
// grid's state), reporting to the TestHost of the test. The engine takes
// all of it explicitly; these accessors keep the tests short.
#ifndef TARVIK_TESTS_TEST_WORLD_H
#define TARVIK_TESTS_TEST_WORLD_H

#include <cstdint>
#include <string>
#include <vector>

#include "build/tarvik.h"

// Declared only: some test tools have record types of their own.
struct BlockGrid;
class BspBuild;
struct Level;
class LevelLumps;
struct WadFile;
class Progress;
class Report;
struct TestHost;

WadFile &TheWad();
Level &CurrentLevel();
BspBuild &TestBsp();  // on CurrentLevel(), with the current host's settings
// The lumps of the current level marker, none without one.
LevelLumps *CurrentLumps();
// Stores a writer's bytes among CurrentLumps() as the level's build does.
void StoreLevelLump(const char *name, const std::vector<uint8_t> &bytes);
BlockGrid &CurrentGrid();
Report &TestReport();
// The current host's settings (the defaults without a host).
const BuildInfo &TestInfo();
Progress &TestProgress();

// Warning totals since the current TestHost was made.
int SeriousWarnings();
int MinorWarnings();

// A fresh, empty level (with the lumps of the current level marker, if any).
void ReleaseLevel();
// Makes the next level marker of TheWad() current with a fresh level;
// false (and no marker) at the end.
bool AdvanceLevel();
const std::string &GetLevelName();

// The engine's WAD steps on TheWad(), with the current host's settings;
// they return a result code and set the host's error_text.
int LoadWad(const char *path);
int SaveWad(const char *path);
void ReleaseWads();

// Used by TestHost: where reports go.
void SetTestHost(TestHost *host);

#endif
