// Makes a big test level: copies of levels of a WAD placed side by side as
// one level MAP01 in a new PWAD.
//
//   tarvik_tile [-maxsides N] INPUT.wad OUTPUT.wad LEVEL[:COUNT]...
//
// e.g. `tarvik_tile freedoom2.wad big.wad MAP12:2 MAP15` tiles two copies of
// MAP12 and one of MAP15. Past N sidedefs (default and at most 65535)
// later copies share the sidedefs of the level's first copy. Exit 0 on
// success, 2 on bad arguments, 5 on any other error.
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "doom_level_io.h"
#include "level_tiler.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: tarvik_tile [-maxsides N] INPUT.wad OUTPUT.wad LEVEL[:COUNT]...\n");
  return 2;
}

int Fail(const std::string &message) {
  std::fprintf(stderr, "tarvik_tile: %s\n", message.c_str());
  return 5;
}

}  // namespace

int main(int argc, char **argv) {
  TileLimits limits;
  if (argc > 2 && std::string(argv[1]) == "-maxsides") {
    try {
      limits.max_sidedefs = std::stoul(argv[2]);
    } catch (...) {
      return Usage();
    }
    if (limits.max_sidedefs < 1 || limits.max_sidedefs > 65535) return Usage();
    argc -= 2;
    argv += 2;
  }
  if (argc < 4) return Usage();
  std::string input = argv[1], output = argv[2];
  std::map<std::string, std::unique_ptr<DoomLevel>> loaded;
  std::vector<const DoomLevel *> copies;
  for (int i = 3; i < argc; i++) {
    std::string arg = argv[i], name = arg.substr(0, arg.find(':'));
    int count = 1;
    if (name.size() != arg.size()) {
      try {
        count = std::stoi(arg.substr(name.size() + 1));
      } catch (...) {
        return Usage();
      }
      if (count < 1 || count > 64) return Usage();
    }
    if (!loaded.count(name)) {
      auto level = std::make_unique<DoomLevel>();
      std::string error;
      if (!ReadDoomLevel(input, name, *level, error)) return Fail(error);
      loaded[name] = std::move(level);
    }
    for (int n = 0; n < count; n++) copies.push_back(loaded[name].get());
  }
  DoomLevel tiled;
  std::string error;
  if (!TileLevels(copies, limits, tiled, error)) return Fail(error);
  if (!WriteDoomLevelWad(output, "MAP01", tiled, error)) return Fail(error);
  std::printf("%s: MAP01 of %zu copies: %zu vertices, %zu linedefs, %zu sidedefs, %zu sectors, "
              "%zu things\n",
              output.c_str(), copies.size(), tiled.vertices.size(), tiled.linedefs.size(),
              tiled.sidedefs.size(), tiled.sectors.size(), tiled.things.size());
  return 0;
}
