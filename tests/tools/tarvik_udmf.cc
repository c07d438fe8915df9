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

namespace {

struct Entry {
  std::string name;
  std::string data;
};

void PutInt32(std::string &out, uint32_t value) {
  for (int i = 0; i < 4; i++) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

bool WriteWad(const std::string &path, const std::vector<Entry> &entries) {
  std::string body, directory;
  uint32_t offset = 12;
  for (const Entry &entry : entries) {
    PutInt32(directory, offset);
    PutInt32(directory, static_cast<uint32_t>(entry.data.size()));
    std::string name = entry.name;
    name.resize(8, '\0');
    directory += name;
    body += entry.data;
    offset += static_cast<uint32_t>(entry.data.size());
  }
  std::string wad = "PWAD";
  PutInt32(wad, static_cast<uint32_t>(entries.size()));
  PutInt32(wad, offset);
  wad += body + directory;
  std::FILE *file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool written = std::fwrite(wad.data(), 1, wad.size(), file) == wad.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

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
  std::vector<Entry> entries;
  for (const BinaryLevel &level : levels) {
    entries.push_back({level.name, ""});
    entries.push_back({"TEXTMAP", WriteUdmf(level, style)});
    entries.push_back({"ENDMAP", ""});
  }
  if (!WriteWad(args[1], entries)) {
    std::fprintf(stderr, "tarvik_udmf: cannot write %s\n", args[1].c_str());
    return 5;
  }
  return 0;
}
