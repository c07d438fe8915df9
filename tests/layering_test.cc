// The engine's folders are layers: a file may include headers of its own
// folder and of layers below it, never of a layer above it or of a sibling
// on its own level. Test code (files ending in _test.cc or _test_util.h)
// may include anything.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Bottom to top. Folders on one level do not know each other.
const std::map<std::string, int> kLayers = {
    {"base", 0}, {"wad", 1}, {"level", 2}, {"bsp", 3},
    {"blockmap", 3}, {"reject", 3}, {"build", 4}, {"frontend", 5},
};

bool IsTestCode(const std::string &name) {
  auto ends = [&](const std::string &tail) {
    return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
  };
  return ends("_test.cc") || ends("_test_util.h");
}

// "folder/file.h: includes upper/x.h" for every include that points the
// wrong way in the given file.
std::vector<std::string> WrongIncludes(const fs::path &file, const std::string &folder) {
  static const std::regex include(R"re(^\s*#\s*include\s*"(\w+)/)re");
  std::vector<std::string> wrong;
  std::ifstream in(file);
  const int own = kLayers.at(folder);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    number++;
    std::smatch match;
    if (!std::regex_search(line, match, include)) continue;
    auto other = kLayers.find(match[1].str());
    if (other == kLayers.end()) continue;
    if (other->second > own || (other->second == own && other->first != folder))
      wrong.push_back(folder + "/" + file.filename().string() + ":" + std::to_string(number) +
                      ": " + line);
  }
  return wrong;
}

TEST(Layering, NoIncludePointsUpOrSideways) {
  const fs::path src = fs::path(TARVIK_SOURCE_DIR) / "src";
  ASSERT_TRUE(fs::is_directory(src)) << src;
  std::vector<std::string> wrong;
  int files = 0;
  for (const auto &folder : fs::directory_iterator(src)) {
    const std::string name = folder.path().filename().string();
    ASSERT_TRUE(kLayers.count(name)) << "src/" << name << " has no place among the layers";
    for (const auto &entry : fs::directory_iterator(folder.path())) {
      const std::string file = entry.path().filename().string();
      if (IsTestCode(file)) continue;
      files++;
      for (const std::string &line : WrongIncludes(entry.path(), name)) wrong.push_back(line);
    }
  }
  EXPECT_GT(files, 50);
  for (const std::string &line : wrong) ADD_FAILURE() << line;
}

TEST(Layering, TheCheckSeesAnUpwardInclude) {
  const fs::path file = fs::temp_directory_path() / "tarvik_layering_probe.h";
  {
    std::ofstream out(file);
    out << "#include \"base/report.h\"\n#include \"bsp/node_tree.h\"\n  #include \"wad/wad_file.h\"\n";
  }
  EXPECT_EQ(WrongIncludes(file, "base").size(), 2u);
  EXPECT_EQ(WrongIncludes(file, "blockmap").size(), 1u);  // bsp: a sibling
  EXPECT_EQ(WrongIncludes(file, "build").size(), 0u);
  fs::remove(file);
}

}  // namespace
