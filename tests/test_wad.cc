/*
 * Walks a WAD from Load through NextLevel to Save, with marker_ holding the position between
 * calls. Leaving a level through NextLevel, or saving while on it, places its GL marker in the
 * directory; Load, Release and the destructor drop the level without that. The TestLevel points to
 * the LevelLumps, which are made from a lump of the WAD, so they are dropped in that order.
 */
#include "test_wad.h"

#include <vector>

#include "wad/level_selection.h"
#include "wad/wad_reader.h"
#include "wad/wad_writer.h"

TestWad::~TestWad() {
  DropLevel();
  ReleaseWad(wad);
}

void TestWad::DropLevel() {
  level_.reset();
  lumps_.reset();
}

int TestWad::Load(const char *path) {
  DropLevel();
  // Forgetting the marker makes NextLevel start at the first level of the new file.
  marker_ = nullptr;
  wad.current_level = nullptr;
  WadReadOptions options;
  options.load_everything = host_.info.load_everything != 0;
  options.write_gwa = host_.info.write_gwa != 0;
  options.level_patterns = SplitLevelPatterns(host_.info.level_patterns);
  std::string error;
  bool loaded = LoadWad(wad, path, options, host_.report, host_.progress, &error);
  host_.comms.error_text = error;
  return loaded ? BuildSucceeded : BuildReadFailed;
}

int TestWad::Save(const char *path) {
  if (lumps_) lumps_->PlaceGLMarker(wad.directory);
  std::string error;
  bool saved = SaveWad(wad, path, host_.report, host_.progress, &error);
  host_.comms.error_text = error;
  return saved ? BuildSucceeded : BuildWriteFailed;
}

TestLevel *TestWad::NextLevel() {
  if (lumps_) lumps_->PlaceGLMarker(wad.directory);
  DropLevel();
  Lump *next = nullptr;
  // With levels A, B and marker_ at A, the loop sets passed at A and takes B on the next turn.
  bool passed = marker_ == nullptr;
  for (Lump *marker : LevelMarkers(wad)) {
    if (passed) {
      next = marker;
      break;
    }
    if (marker == marker_) passed = true;
  }
  marker_ = next;
  wad.current_level = next;
  if (!next) return nullptr;
  lumps_ = std::make_unique<LevelLumps>(*next);
  level_ = std::make_unique<TestLevel>(host_, lumps_.get());
  return level_.get();
}

TestLevel *TestWad::FreshLevel() {
  if (!lumps_) return nullptr;
  level_ = std::make_unique<TestLevel>(host_, lumps_.get());
  return level_.get();
}

void TestWad::Release() {
  DropLevel();
  marker_ = nullptr;
  ReleaseWad(wad);
}
