// The real levels the integration tests run on: the WADs of Debian's
// freedoom and freedm packages (never committed). TARVIK_WAD_DIR points
// elsewhere when they are installed in another place.
#ifndef TARVIK_TESTS_REAL_WADS_H
#define TARVIK_TESTS_REAL_WADS_H

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

inline std::string RealWadPath(const std::string &name) {
  const char *dir = std::getenv("TARVIK_WAD_DIR");
  return std::string(dir && *dir ? dir : "/usr/share/games/doom") + "/" + name;
}

inline bool RealWadInstalled(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// Parameters and test names for a suite that runs on every real WAD.
#define REAL_WADS ::testing::Values("freedoom1.wad", "freedoom2.wad", "freedm.wad")
inline std::string RealWadTestName(const ::testing::TestParamInfo<const char *> &info) {
  std::string name = info.param;
  return name.substr(0, name.find('.'));
}

#endif
