// Guards every output byte on the real IWADs: each build mode's output file
// must hash to the value recorded when it was first made from the release
// named in real_wads.h. A different hash means the output changed, which is
// a fault to explain, never a value to update; only a move to another
// release of the WADs records new ones (README.md says how), or a change of
// the node rules made on purpose, in a commit of its own that says why (so
// far one: the sound trees, whose node lines are the lines the segs are
// divided by, whose subsectors face one sector, and whose GL subsectors are
// closed loops).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include <tarvik/tarvik.h>
#include "real_wads.h"
#include "sha256.h"
#include "test_host.h"

namespace {

struct GoldenCase {
  const char *wad;
  const char *mode;  // test name part
  std::vector<std::string> options;
  const char *output_suffix;
  const char *sha256;
};

// Runs the build the way the console program does: options parsed and
// checked, then one RunBuild into a fresh temp file.
std::string BuildAndHash(const GoldenCase &c, const std::string &input) {
  std::string output = ::testing::TempDir() + "tarvik_golden_" + std::to_string(getpid()) +
                       c.output_suffix;
  std::vector<std::string> words = c.options;
  words.insert(words.end(), {"-noprog", input, "-o", output});
  std::vector<const char *> args;
  for (const auto &word : words) args.push_back(word.c_str());

  TestHost host;
  BuildInfo info;
  BuildComms comms;
  EXPECT_EQ(ParseOptions(info, comms, args.data(), static_cast<int>(args.size())),
            BuildSucceeded)
      << comms.error_text;
  EXPECT_EQ(ValidateSettings(info, comms), BuildSucceeded) << comms.error_text;
  int result = RunBuild(info, host.funcs, comms);
  EXPECT_EQ(result, BuildSucceeded) << comms.error_text;
  std::string digest = result == BuildSucceeded ? Sha256OfFile(output) : "";
  std::remove(output.c_str());
  return digest;
}

void PrintTo(const GoldenCase &c, std::ostream *out) { *out << c.wad << " " << c.mode; }

class GoldenOutputReal : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenOutputReal, OutputBytesUnchanged) {
  const GoldenCase &c = GetParam();
  REQUIRE_RECORDED_REAL_WAD(input, c.wad);
  EXPECT_EQ(BuildAndHash(c, input), c.sha256)
      << c.wad << " " << c.mode << ", recorded from " << kRecordedRelease;
}

// The outputs of kRecordedRelease (real_wads.h): Freedoom 0.12.1.
// Default: these IWADs ship with normal nodes, so only GL nodes are added.
// forcenormal: everything is built (the mode the speed work is about).
// v1: version-1 GL vertices. gwa: a separate file of GL lumps only.
// threads1, threads8: the forcenormal build on one thread and on eight give
// the same bytes as on the machine's own count.
const GoldenCase kCases[] = {
    {"freedoom1.wad", "default", {}, ".wad",
     "011fe6c5b7ecaa545d9c6fe891db2d6d5d9ed72a5d3f298eb5274888c7e6b3b8"},
    {"freedoom1.wad", "forcenormal", {"-forcenormal"}, ".wad",
     "05f86e4ff7a80b3c2680346c8e27feaf9be663736b377c0e8a69995409bdcd4c"},
    {"freedoom1.wad", "v1", {"-v1"}, ".wad",
     "2a704ae962bc36eea5ee262e0f2b7d14ff7fb48667db861b231f89f0c43d0f09"},
    {"freedoom1.wad", "gwa", {}, ".gwa",
     "5aa4dc4e8ed241884dc2249c550155521d358d0890017ea6753548794af3a5f1"},
    {"freedoom2.wad", "default", {}, ".wad",
     "42ef62708dbfd7250b038fa85f2f7e301deeab8ce4b760de97dae411dcc523a9"},
    {"freedoom2.wad", "forcenormal", {"-forcenormal"}, ".wad",
     "b542da6a8b66d64d77a14e09696bca4d805fb8dae176326717de5864d9a0aab7"},
    {"freedoom2.wad", "threads1", {"-forcenormal", "-threads", "1"}, ".wad",
     "b542da6a8b66d64d77a14e09696bca4d805fb8dae176326717de5864d9a0aab7"},
    {"freedoom2.wad", "threads8", {"-forcenormal", "-threads", "8"}, ".wad",
     "b542da6a8b66d64d77a14e09696bca4d805fb8dae176326717de5864d9a0aab7"},
    {"freedoom2.wad", "v1", {"-v1"}, ".wad",
     "ca1d13ba63d927c16372344e0b79ea3063b491575691e9435e2616719f8063a8"},
    {"freedoom2.wad", "gwa", {}, ".gwa",
     "49e1032a1eb96684ec59633a438187efbf76d9410210707f4b2dfe519223ec1f"},
    {"freedm.wad", "default", {}, ".wad",
     "0cfc333f58dca8f2eba76a5e6e44ab0ac2358b424698e5eff03f0b6e838f0f75"},
    {"freedm.wad", "forcenormal", {"-forcenormal"}, ".wad",
     "be08a3badd431665843ffb7d39f6cdaff90901dd9616febd8d8ab24f0356b212"},
    {"freedm.wad", "threads1", {"-forcenormal", "-threads", "1"}, ".wad",
     "be08a3badd431665843ffb7d39f6cdaff90901dd9616febd8d8ab24f0356b212"},
    {"freedm.wad", "threads8", {"-forcenormal", "-threads", "8"}, ".wad",
     "be08a3badd431665843ffb7d39f6cdaff90901dd9616febd8d8ab24f0356b212"},
    {"freedm.wad", "v1", {"-v1"}, ".wad",
     "a1407a357407f5a34f8573ade83a6f14f02d587b026ef4f63a7e654abf264514"},
    {"freedm.wad", "gwa", {}, ".gwa",
     "e68affe329032fe7f76ebd33de123344734fc7a5afac4e9a3bf0a4cdc3c49f83"},
};

std::string CaseName(const ::testing::TestParamInfo<GoldenCase> &info) {
  std::string name = info.param.wad;
  name = name.substr(0, name.find('.')) + "_" + info.param.mode;
  return name;
}

INSTANTIATE_TEST_SUITE_P(Wads, GoldenOutputReal, ::testing::ValuesIn(kCases), CaseName);

TEST(Sha256, KnownDigests) {
  struct {
    std::string text;
    const char *digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the length no longer fits the first block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000, 'a'),
       "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
  };
  for (const auto &c : cases) EXPECT_EQ(Sha256Hex(c.text), c.digest) << c.text.size();
}

}  // namespace
