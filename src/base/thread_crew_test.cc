#include "base/thread_crew.h"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(ThreadCrew, EveryPartRunsOnceAndIsDoneWhenRunReturns) {
  ThreadCrew crew(4);
  // Parts fewer than, equal to and (clamped) more than the crew, many runs
  // in quick succession: each run sees the work of every part of it. The
  // sizes go down again too, so members left out of some tasks are given
  // parts of later ones.
  for (int parts : {1, 2, 3, 4, 7, 2, 4, 1, 3}) {
    for (int run = 0; run < 200; run++) {
      std::vector<int> calls(8, 0);
      crew.Run(parts, [&](int part) { calls[static_cast<size_t>(part)]++; });
      const int expected = parts < 4 ? parts : 4;
      for (int part = 0; part < 8; part++)
        ASSERT_EQ(calls[static_cast<size_t>(part)], part < expected ? 1 : 0)
            << "parts " << parts << ", run " << run << ", part " << part;
    }
  }
}

TEST(ThreadCrew, PartsRunAtOnceAndPartZeroOnTheCaller) {
  ThreadCrew crew(2);
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> arrived{0};
  std::atomic<int> met{0};
  std::thread::id part_zero, part_one;
  // Each part waits for the other (for a while): both see the other only
  // if they run at the same time.
  crew.Run(2, [&](int part) {
    (part == 0 ? part_zero : part_one) = std::this_thread::get_id();
    arrived++;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (arrived.load() < 2 && std::chrono::steady_clock::now() < give_up)
      std::this_thread::yield();
    if (arrived.load() == 2) met++;
  });
  EXPECT_EQ(met.load(), 2);
  EXPECT_EQ(part_zero, caller);
  EXPECT_NE(part_one, caller);
}

TEST(ThreadCrew, ACrewOfOneRunsOnTheCaller) {
  ThreadCrew crew(1);
  std::thread::id ran;
  crew.Run(3, [&](int part) {
    EXPECT_EQ(part, 0);
    ran = std::this_thread::get_id();
  });
  EXPECT_EQ(ran, std::this_thread::get_id());
}

// A part that throws (on the caller or on a member) must not unwind Run
// while the other parts still run: Run throws once every part is done, and
// the crew goes on serving the next task.
TEST(ThreadCrew, AThrowingPartEndsRunOnlyWhenEveryPartIsDone) {
  ThreadCrew crew(3);
  for (int thrower : {0, 1, 2}) {
    std::atomic<int> finished{0};
    try {
      crew.Run(3, [&](int part) {
        if (part == thrower) throw std::runtime_error("part " + std::to_string(part));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        finished++;
      });
      ADD_FAILURE() << "no exception from part " << thrower;
    } catch (const std::runtime_error &error) {
      EXPECT_EQ(error.what(), "part " + std::to_string(thrower));
    }
    EXPECT_EQ(finished.load(), 2) << "thrower " << thrower;
  }
  // Part 0's exception is the one Run throws when several parts throw.
  try {
    crew.Run(3, [](int part) { throw std::runtime_error("part " + std::to_string(part)); });
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error &error) {
    EXPECT_STREQ(error.what(), "part 0");
  }
  std::atomic<int> calls{0};
  crew.Run(3, [&](int) { calls++; });
  EXPECT_EQ(calls.load(), 3);
}

}  // namespace
