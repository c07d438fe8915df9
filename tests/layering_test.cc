// The engine's folders are layers: a file may include headers of its own
// folder and of layers below it, never of a layer above it, of a sibling
// on its own level, or of the tests. The public header (tarvik/tarvik.h)
// is the driver's face: the driver and the front end include it. Test code
// (files ending in _test.cc or _test_util.h) may include anything.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Bottom to top. Folders on one level do not know each other.
const std::map<std::string, int> kLayers = {
    {"base", 0}, {"wad", 1},    {"level", 2},  {"bsp", 3},
    {"blockmap", 3}, {"reject", 3}, {"driver", 4}, {"frontend", 5},
};
// Folders of include/: the layer whose interface each one is.
const std::map<std::string, std::string> kInterfaces = {{"tarvik", "driver"}};

bool IsTestCode(const std::string &name) {
  auto ends = [&](const std::string &tail) {
    return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
  };
  return ends("_test.cc") || ends("_test_util.h");
}

// The headers of tests/ (and its subfolders), by the names src/ would
// include them under.
std::set<std::string> TestHeaders(const fs::path &tests) {
  std::set<std::string> names;
  for (const auto &entry : fs::recursive_directory_iterator(tests))
    if (entry.path().extension() == ".h") names.insert(fs::relative(entry.path(), tests).string());
  return names;
}

// The layer a folder of an include belongs to, or none.
const std::string *LayerOf(const std::string &folder) {
  auto face = kInterfaces.find(folder);
  if (face != kInterfaces.end()) return &face->second;
  auto layer = kLayers.find(folder);
  return layer == kLayers.end() ? nullptr : &layer->first;
}

// "folder/file.h:line: #include ..." for every include that points the
// wrong way in the given file of the given layer.
std::vector<std::string> WrongIncludes(const fs::path &file, const std::string &folder,
                                       const std::set<std::string> &test_headers) {
  static const std::regex include(R"re(^\s*#\s*include\s*[<"]([^>"]+)[>"])re");
  std::vector<std::string> wrong;
  std::ifstream in(file);
  const int own = kLayers.at(folder);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    number++;
    std::smatch match;
    if (!std::regex_search(line, match, include)) continue;
    const std::string target = match[1].str();
    bool bad = test_headers.count(target) > 0;
    const size_t slash = target.find('/');
    if (!bad && slash != std::string::npos) {
      const std::string *layer = LayerOf(target.substr(0, slash));
      if (layer) {
        const int other = kLayers.at(*layer);
        bad = other > own || (other == own && *layer != folder);
      }
    }
    if (bad)
      wrong.push_back(folder + "/" + file.filename().string() + ":" + std::to_string(number) +
                      ": " + line);
  }
  return wrong;
}

TEST(Layering, NoIncludePointsUpSidewaysOrIntoTheTests) {
  const fs::path root = TARVIK_SOURCE_DIR;
  const fs::path src = root / "src";
  ASSERT_TRUE(fs::is_directory(src)) << src;
  const std::set<std::string> test_headers = TestHeaders(root / "tests");
  ASSERT_FALSE(test_headers.empty());
  std::vector<std::string> wrong;
  int files = 0;
  for (const auto &folder : fs::directory_iterator(src)) {
    const std::string name = folder.path().filename().string();
    ASSERT_TRUE(kLayers.count(name)) << "src/" << name << " has no place among the layers";
    // Subfolders belong to their folder's layer.
    for (const auto &entry : fs::recursive_directory_iterator(folder.path())) {
      if (!entry.is_regular_file()) continue;
      const std::string file = entry.path().filename().string();
      if (IsTestCode(file)) continue;
      files++;
      for (const std::string &line : WrongIncludes(entry.path(), name, test_headers))
        wrong.push_back(line);
    }
  }
  // The public header is the driver's.
  for (const auto &[face, layer] : kInterfaces)
    for (const auto &entry : fs::recursive_directory_iterator(root / "include" / face)) {
      files++;
      for (const std::string &line : WrongIncludes(entry.path(), layer, test_headers))
        wrong.push_back(line);
    }
  EXPECT_GT(files, 50);
  for (const std::string &line : wrong) ADD_FAILURE() << line;
}

TEST(Layering, TheCheckSeesWrongIncludes) {
  const fs::path file = fs::temp_directory_path() / "tarvik_layering_probe.h";
  {
    std::ofstream out(file);
    out << "#include \"base/report.h\"\n#include \"bsp/node_tree.h\"\n  #include \"wad/wad_file.h\"\n"
        << "#include <tarvik/tarvik.h>\n#include \"test_host.h\"\n";
  }
  const std::set<std::string> test_headers = {"test_host.h"};
  // base: bsp and wad are above it, the public header too, and the tests' header.
  EXPECT_EQ(WrongIncludes(file, "base", test_headers).size(), 4u);
  // blockmap: bsp is a sibling; the public header is above; the tests' header.
  EXPECT_EQ(WrongIncludes(file, "blockmap", test_headers).size(), 3u);
  // driver: only the tests' header.
  EXPECT_EQ(WrongIncludes(file, "driver", test_headers).size(), 1u);
  EXPECT_EQ(WrongIncludes(file, "frontend", test_headers).size(), 1u);
  fs::remove(file);
}

}  // namespace
