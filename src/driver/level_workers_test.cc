#include "driver/level_workers.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "test_host.h"
#include "wad_fixture.h"

namespace {

// What a host sees of one run.
struct Outcome {
  int result = 0;
  std::vector<std::string> messages;
  std::string fatal;
  std::string error_text;
  bool output_exists = false;
  Bytes output;
};

Outcome RunWithThreads(const std::string &in, int threads, void (*tick)(void *) = nullptr) {
  TestHost host;
  if (tick) host.funcs.tick = tick;
  BuildInfo info;
  info.input_path = in;
  info.output_path = TempPath();
  info.threads = threads;
  Outcome outcome;
  outcome.result = RunBuild(info, host.funcs, host.comms);
  outcome.messages = host.messages;
  outcome.fatal = host.fatal;
  outcome.error_text = host.comms.error_text;
  outcome.output_exists = FileExists(info.output_path);
  if (outcome.output_exists) outcome.output = ReadFileBytes(info.output_path);
  return outcome;
}

// Rooms of different sizes, one with a line too long for the game (a
// warning), so that levels take different times and report differently.
std::vector<FixtureLump> Rooms(int count, const std::string &broken = "") {
  std::vector<FixtureLump> lumps;
  for (int i = 1; i <= count; i++) {
    std::string name = "MAP0" + std::to_string(i);
    for (auto &lump : SquareRoom(name, i == 2 ? 30000 : 64 * i)) {
      // A level without vertices cannot be built: a fatal error.
      if (name == broken && lump.name == "VERTEXES") lump.data.clear();
      lumps.push_back(lump);
    }
  }
  return lumps;
}

TEST(LevelWorkers, EveryThreadCountGivesTheOneThreadRun) {
  std::string in = WriteTempWad(Rooms(7));
  Outcome one = RunWithThreads(in, 1);
  ASSERT_EQ(one.result, BuildSucceeded) << one.error_text;
  int very_long = 0;  // MAP02's four lines
  for (const std::string &message : one.messages)
    if (message.find("VERY long") != std::string::npos) very_long++;
  ASSERT_EQ(very_long, 4);
  for (int threads : {2, 3, 8}) {
    Outcome many = RunWithThreads(in, threads);
    EXPECT_EQ(many.result, BuildSucceeded) << threads;
    // Messages name the output file, which differs from run to run.
    ASSERT_EQ(many.messages.size(), one.messages.size()) << threads;
    for (size_t i = 0; i < one.messages.size(); i++) {
      if (one.messages[i].find("Saving WAD") != std::string::npos) continue;
      EXPECT_EQ(many.messages[i], one.messages[i]) << threads << " threads, message " << i;
    }
    EXPECT_EQ(many.output, one.output) << threads;
  }
}

TEST(LevelWorkers, AFatalErrorEndsTheRunAsWithOneThread) {
  std::string in = WriteTempWad(Rooms(6, "MAP03"));
  Outcome one = RunWithThreads(in, 1);
  ASSERT_EQ(one.result, BuildFailed);
  EXPECT_NE(one.fatal.find("Couldn't find any Vertices"), std::string::npos) << one.fatal;
  for (int threads : {2, 4}) {
    Outcome many = RunWithThreads(in, threads);
    EXPECT_EQ(many.result, BuildFailed);
    EXPECT_EQ(many.fatal, one.fatal);
    EXPECT_EQ(many.error_text, one.error_text);
    EXPECT_EQ(many.messages, one.messages) << threads;
    EXPECT_FALSE(many.output_exists);
  }
}

// Two runs in one process at once, each on its own file and its own
// threads: nothing of one reaches the other. The host says nothing (the
// test host's records are for one run at a time).
TEST(LevelWorkers, TwoRunsAtOnceEachGiveTheirOneRunBytes) {
  const std::string inputs[2] = {WriteTempWad(Rooms(6)), WriteTempWad(Rooms(4))};
  Bytes alone[2];
  for (int i = 0; i < 2; i++) alone[i] = RunWithThreads(inputs[i], 1).output;
  BuildInfo info[2];
  BuildComms comms[2];
  int results[2] = {-1, -1};
  const BuildFuncs silent{};
  {
    std::vector<std::jthread> runs;
    for (int i = 0; i < 2; i++) {
      info[i].input_path = inputs[i];
      info[i].output_path = TempPath();
      info[i].threads = 2;
      runs.emplace_back([&, i] { results[i] = RunBuild(info[i], silent, comms[i]); });
    }
  }
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(results[i], BuildSucceeded) << comms[i].error_text;
    EXPECT_TRUE(ReadFileBytes(info[i].output_path) == alone[i]) << inputs[i];
  }
}

TEST(LevelWorkers, ACancelStopsEveryWorkerAndWritesNothing) {
  std::string in = WriteTempWad(Rooms(8));
  // The host asks to stop as soon as it is first called back.
  TestHost host;
  BuildInfo info;
  info.input_path = in;
  info.output_path = TempPath();
  info.threads = 4;
  host.funcs.display_bar_text = [](void *context, int bar, const char *) {
    if (bar == 1) static_cast<TestHost *>(context)->comms.cancel_requested = 1;
  };
  EXPECT_EQ(RunBuild(info, host.funcs, host.comms), BuildCancelled);
  EXPECT_FALSE(FileExists(info.output_path));
  EXPECT_EQ(host.CountMessages("Saving WAD"), 0);
}

}  // namespace
