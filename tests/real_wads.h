// The real levels the integration tests run on: the WADs of Debian's
// freedoom and freedm packages (never committed). TARVIK_WAD_DIR points
// elsewhere when they are installed in another place.
//
// A test that needs one begins with
//   REQUIRE_REAL_WAD(path, "freedm.wad");           // any release will do
//   REQUIRE_RECORDED_REAL_WAD(path, "freedm.wad");  // figures were recorded on it
// On a developer's machine a missing WAD (or, for the second, another
// release) skips the test; with TARVIK_REQUIRE_REAL_WADS=1, as in CI, it
// fails it, so that no guard can vanish without a sound.
#ifndef TARVIK_TESTS_REAL_WADS_H
#define TARVIK_TESTS_REAL_WADS_H

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "sha256.h"

inline std::string RealWadPath(const std::string &name) {
  const char *dir = std::getenv("TARVIK_WAD_DIR");
  return std::string(dir && *dir ? dir : "/usr/share/games/doom") + "/" + name;
}

inline bool RealWadInstalled(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

inline bool RealWadsRequired() {
  const char *required = std::getenv("TARVIK_REQUIRE_REAL_WADS");
  return required && std::string(required) == "1";
}

// Every recorded figure (output hashes, per-level counts) belongs to this
// release of the WADs; another release gives other figures. README.md ("The
// recorded figures") says how to move to another release on purpose.
inline constexpr const char *kRecordedRelease =
    "Freedoom 0.12.1 (Debian packages freedoom and freedm 0.12.1-2)";
struct RecordedWad {
  const char *wad;
  const char *sha256;
};
inline constexpr RecordedWad kRecordedWads[] = {
    {"freedoom1.wad", "84c3a912f2973892a8025d09d65f5053b1ee2304968a5a172526d683a185b885"},
    {"freedoom2.wad", "c72de2af7e2d0c17f6213e751a167e2f1913278aaf37ae6957854fe3cd6588ca"},
    {"freedm.wad", "f8fddaa129c03d6898eca9111ce139310335952b7b133090a369b153b8f92efe"},
};

// Why the WAD cannot be used, or "" when it can.
inline std::string RealWadProblem(const std::string &name, bool must_be_recorded_release) {
  const std::string path = RealWadPath(name);
  if (!RealWadInstalled(path)) return path + " is not installed";
  if (!must_be_recorded_release) return "";
  for (const RecordedWad &recorded : kRecordedWads)
    if (name == recorded.wad)
      return Sha256OfFile(path) == recorded.sha256
                 ? ""
                 : path + " is not the WAD of " + kRecordedRelease +
                       " that the figures were recorded on";
  return name + " has no recorded release";
}

#define TARVIK_REAL_WAD_GUARD(path, name, recorded)                                    \
  const std::string path = RealWadPath(name);                                           \
  if (const std::string problem = RealWadProblem(name, recorded); !problem.empty()) {  \
    if (RealWadsRequired()) FAIL() << problem << " (TARVIK_REQUIRE_REAL_WADS=1)";       \
    GTEST_SKIP() << problem;                                                            \
  }
#define REQUIRE_REAL_WAD(path, name) TARVIK_REAL_WAD_GUARD(path, name, false)
#define REQUIRE_RECORDED_REAL_WAD(path, name) TARVIK_REAL_WAD_GUARD(path, name, true)

// Parameters and test names for a suite that runs on every real WAD.
#define REAL_WADS ::testing::Values("freedoom1.wad", "freedoom2.wad", "freedm.wad")
inline std::string RealWadTestName(const ::testing::TestParamInfo<const char *> &info) {
  std::string name = info.param;
  return name.substr(0, name.find('.'));
}

#endif
