/*
 * Gives one build a temporary folder, feeds it the WAD bytes and options, and tears the folder
 * down again. Control passes from option parsing to settings validation to the build, each stage
 * running only if the one before returned BuildSucceeded. A refused or failed build is an ordinary
 * result for the caller; a harness error, or a wrong state of the files after the build, aborts
 * the process so that the fuzzer notices.
 */
#include "fuzz_run.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <tarvik/tarvik.h>
#include "level/level.h"

namespace {

void IgnoreText(void *, const char *, ...) {}
void IgnoreTick(void *) {}
int BeginDisplay(void *, int) { return 1; }
void IgnoreTitle(void *, const char *) {}
void IgnoreBar(void *, int, int) {}
void IgnoreBarText(void *, int, const char *) {}
void IgnoreEnd(void *) {}

// report_fatal returns: the engine unwinds and RunBuild returns BuildFailed.
const BuildFuncs kQuietHost = {IgnoreText, IgnoreText, IgnoreTick,    BeginDisplay, IgnoreTitle,
                               IgnoreBar,  IgnoreBar,  IgnoreBarText, IgnoreEnd};

std::string MakeWorkFolder() {
  // mkdtemp overwrites the six X's in place, so this has to be a writable array; returning it
  // copies the finished path into a string.
  char pattern[] = "/tmp/tarvik_fuzz_XXXXXX";
  if (!mkdtemp(pattern)) {
    std::perror("mkdtemp");
    std::abort();
  }
  return pattern;
}

bool WriteFile(const std::string &path, const uint8_t *data, size_t size) {
  FILE *file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = std::fwrite(data, 1, size, file) == size;
  // fclose is tested first so that the file is closed even after a short write; it also flushes,
  // so a full disk may show only here.
  return std::fclose(file) == 0 && ok;
}

void Fault(const char *text) {
  std::fprintf(stderr, "%s\n", text);
  std::abort();
}

// Relies on the input and output having been removed already, so that an entry other than . and ..
// is a leftover of the build.
void CheckFolderEmpty(const std::string &folder) {
  DIR *dir = opendir(folder.c_str());
  if (!dir) return;
  int entries = 0;
  while (dirent *entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") entries++;
  }
  closedir(dir);
  if (entries) Fault("a finished run left a file behind");
}

std::vector<uint8_t> ReadFile(const std::string &path) {
  std::vector<uint8_t> bytes;
  FILE *file = std::fopen(path.c_str(), "rb");
  if (!file) Fault("a successful build wrote no output");
  uint8_t buffer[65536];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
    bytes.insert(bytes.end(), buffer, buffer + got);
  std::fclose(file);
  return bytes;
}

}  // namespace

int RunWadBytes(const uint8_t *data, size_t size, const std::vector<std::string> &options,
                const OutputCheck &check) {
  // A folder of its own for every run: the fuzzer may end the process at
  // any time, and nothing may pile up in /tmp.
  const std::string folder = MakeWorkFolder();
  bool gwa = false;
  for (const std::string &option : options) gwa = gwa || option == "-forcegwa";
  const std::string in_path = folder + "/in.wad";
  const std::string out_path = folder + (gwa ? "/out.gwa" : "/out.wad");
  if (!WriteFile(in_path, data, size)) {
    std::perror(in_path.c_str());
    std::abort();
  }

  std::vector<const char *> args;
  for (const std::string &option : options) args.push_back(option.c_str());
  args.insert(args.end(), {"-noprog", in_path.c_str(), "-o", out_path.c_str()});
  BuildInfo info = DefaultBuildInfo;
  BuildComms comms = DefaultBuildComms;
  int result = ParseOptions(info, comms, args.data(), static_cast<int>(args.size()));
  if (result == BuildSucceeded) result = ValidateSettings(info, comms);
  // Like the console program, build only with settings that passed unchanged.
  if (result == BuildSucceeded) {
    result = RunBuild(info, kQuietHost, comms);
      if (result == BuildSucceeded && check) check(ReadFile(out_path));
  }
  // A failed or skipped build may have no output, so the result of remove is ignored. Both files
  // must go before the folder check.
  std::remove(out_path.c_str());
  std::remove(in_path.c_str());
  CheckFolderEmpty(folder);
  rmdir(folder.c_str());
  return result;
}
