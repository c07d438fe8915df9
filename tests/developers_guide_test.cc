// DEVELOPERS.md names every engine file and what it holds: a newcomer finds
// the partition search, the seg division or a lump writer there by name.
// The table stays true only if a file added, moved or removed is seen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

bool IsTestCode(const std::string &name) {
  auto ends = [&](const std::string &tail) {
    return name.size() >= tail.size() &&
           name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
  };
  return ends("_test.cc") || ends("_test_util.h");
}

// The engine's files, as "folder/file" paths from the root.
std::set<std::string> EngineFiles(const fs::path &root) {
  std::set<std::string> files;
  for (const char *top : {"src", "include"})
    for (const auto &entry : fs::recursive_directory_iterator(root / top)) {
      const std::string name = entry.path().filename().string();
      if (!entry.is_regular_file() || IsTestCode(name)) continue;
      files.insert(fs::relative(entry.path(), root).string());
    }
  return files;
}

// The files the guide's table names: a row starts with the full path of
// its first file, and names the others of that folder by file name.
std::set<std::string> FilesInTheGuide(const fs::path &guide) {
  std::ifstream in(guide);
  std::set<std::string> files;
  static const std::regex row(R"re(^\| `((?:src|include)/[^`]*/)([^/`]+)`((?:, `[^`]+`)*) \|)re");
  static const std::regex more(R"re(`([^`]+)`)re");
  for (std::string line; std::getline(in, line);) {
    std::smatch match;
    if (!std::regex_search(line, match, row)) continue;
    const std::string folder = match[1].str();
    files.insert(folder + match[2].str());
    const std::string rest = match[3].str();
    for (std::sregex_iterator it(rest.begin(), rest.end(), more), end; it != end; ++it)
      files.insert(folder + (*it)[1].str());
  }
  return files;
}

TEST(DevelopersGuide, NamesEveryEngineFileAndNoOther) {
  const fs::path root = TARVIK_SOURCE_DIR;
  const std::set<std::string> files = EngineFiles(root);
  const std::set<std::string> named = FilesInTheGuide(root / "DEVELOPERS.md");
  ASSERT_FALSE(named.empty());
  for (const std::string &file : files)
    EXPECT_TRUE(named.count(file)) << file << " is not in DEVELOPERS.md's file table";
  for (const std::string &file : named)
    EXPECT_TRUE(files.count(file)) << "DEVELOPERS.md names " << file << ", which is not there";
}

}  // namespace
