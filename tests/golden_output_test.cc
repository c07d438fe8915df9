// Guards every output byte on the real IWADs: each build mode's output file
// must hash to the value recorded when it was first made from the release
// named in real_wads.h. A different hash means the output changed, which is
// a fault to explain, never a value to update; only a move to another
// release of the WADs records new ones (README.md says how).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "build/tarvik.h"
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
     "0767b93bf744f6a47442c72d6311ed8f1d9daf7ee5d2dc8de8fd038fc7e5c838"},
    {"freedoom1.wad", "forcenormal", {"-forcenormal"}, ".wad",
     "98bde066fad245c1580e73424594b0b356feaa17dbc16c66a276f1a2e05aaa20"},
    {"freedoom1.wad", "v1", {"-v1"}, ".wad",
     "7168e651370f27d789e76480fef3893f47ff98b26742ecec3eb9265d75cfa04b"},
    {"freedoom1.wad", "gwa", {}, ".gwa",
     "0f7487824bcc3fef4d7a90eba404ac921dfd2547b5862952b36233af5abdf053"},
    {"freedoom2.wad", "default", {}, ".wad",
     "2d044f54d6f6e2c4e2635b1c3b1d2ba49a19af027a3901f3f4273b1e232f3047"},
    {"freedoom2.wad", "forcenormal", {"-forcenormal"}, ".wad",
     "0a6f730dfac7740ab1217d03cabd1d780d59c66659d123095562e2216b84d2cd"},
    {"freedoom2.wad", "threads1", {"-forcenormal", "-threads", "1"}, ".wad",
     "0a6f730dfac7740ab1217d03cabd1d780d59c66659d123095562e2216b84d2cd"},
    {"freedoom2.wad", "threads8", {"-forcenormal", "-threads", "8"}, ".wad",
     "0a6f730dfac7740ab1217d03cabd1d780d59c66659d123095562e2216b84d2cd"},
    {"freedoom2.wad", "v1", {"-v1"}, ".wad",
     "abf87926199ccc26e5da7664cdb9d205096e0c808b8a8e8ea2b4cd8609c81f5e"},
    {"freedoom2.wad", "gwa", {}, ".gwa",
     "96fe2e701da6cf372bfb0757fa710abb9869e214b45f7bcce84afdddebcb05e5"},
    {"freedm.wad", "default", {}, ".wad",
     "0c1a0d1894639da9499cebda005b021c5126896a9778416c5a8c92471ffe0207"},
    {"freedm.wad", "forcenormal", {"-forcenormal"}, ".wad",
     "868eeaa749d3925d60c2c570e6f1bd1b7a18600792274cd9cce187a7ff983820"},
    {"freedm.wad", "threads1", {"-forcenormal", "-threads", "1"}, ".wad",
     "868eeaa749d3925d60c2c570e6f1bd1b7a18600792274cd9cce187a7ff983820"},
    {"freedm.wad", "threads8", {"-forcenormal", "-threads", "8"}, ".wad",
     "868eeaa749d3925d60c2c570e6f1bd1b7a18600792274cd9cce187a7ff983820"},
    {"freedm.wad", "v1", {"-v1"}, ".wad",
     "9ec2b08299784a55d8c7ce62772917cd96a168a5e7807d375f22189bf56fbfbf"},
    {"freedm.wad", "gwa", {}, ".gwa",
     "aa2f2b8d22d32f5fdbec43fb49850c1b0556a9f1a0da788232da382d186aabc4"},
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
