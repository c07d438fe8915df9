// Writes every binary level of a WAD as a UDMF level (label, TEXTMAP,
// ENDMAP) in a new PWAD, for benchmarks and trials by hand.
//
//   tarvik_udmf [-editor] INPUT.wad OUTPUT.wad
//
// -editor writes the text the way a level editor might (mixed case,
// comments, unknown blocks, CRLF). Exit 0 on success, 2 on bad arguments,
// 5 on any other error.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "binary_level.h"
#include "udmf_writer.h"
#include "wad_assembler.h"

int main(int argc, char **argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  UdmfStyle style = UdmfStyle::Plain;
  if (!args.empty() && args[0] == "-editor") {
    style = UdmfStyle::EditorLike;
    args.erase(args.begin());
  }
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: tarvik_udmf [-editor] INPUT.wad OUTPUT.wad\n");
    return 2;
  }
  std::vector<BinaryLevel> levels = ReadBinaryLevels(args[0]);
  if (levels.empty()) {
    std::fprintf(stderr, "tarvik_udmf: no levels in %s\n", args[0].c_str());
    return 5;
  }
  std::vector<WadLump> lumps;
  for (const BinaryLevel &level : levels) {
    const std::string text = WriteUdmf(level, style);
    lumps.push_back({level.name, {}});
    lumps.push_back({"TEXTMAP", {text.begin(), text.end()}});
    lumps.push_back({"ENDMAP", {}});
  }
  if (!WriteWad(args[1], lumps)) {
    std::fprintf(stderr, "tarvik_udmf: cannot write %s\n", args[1].c_str());
    return 5;
  }
  return 0;
}
