// A host for engine tests: records everything the engine reports, and turns
// fatal errors into FatalError exceptions (report_fatal returns, so the
// engine throws) that a test can expect.
#ifndef TARVIK_TESTS_TEST_HOST_H
#define TARVIK_TESTS_TEST_HOST_H

#include <string>
#include <vector>

#include "base/report.h"
#include "build/tarvik.h"
#include "test_world.h"

struct TestHost {
  TestHost();
  ~TestHost();
  TestHost(const TestHost &) = delete;
  TestHost &operator=(const TestHost &) = delete;

  // Re-records the run references after a test changed `info`.
  void Install();

  BuildInfo info;
  BuildComms comms;
  BuildFuncs funcs;

  // Every report_message text, formatted, in order.
  static std::vector<std::string> messages;
  // The last report_fatal text, formatted.
  static std::string fatal;
  static int ticks;
  // Display calls as short strings: "begin 1", "value 1 33", "limit 2 30",
  // "text 1 Building ...", "title ...", "end".
  static std::vector<std::string> display;

  // All messages joined.
  static std::string AllMessages();
  // Number of messages that contain text.
  static int CountMessages(const std::string &text);
};

// Runs statement, which must end in a fatal error, and records the error's
// text as the host would show it in TestHost::fatal.
#define EXPECT_FATAL(statement)                                        \
  do {                                                                 \
    try {                                                              \
      statement;                                                       \
      ADD_FAILURE() << "no fatal error from " #statement;              \
    } catch (const FatalError &fatal_error) {                          \
      TestHost::fatal = FormatText(fatal_error.frame(), fatal_error.what()); \
    }                                                                  \
  } while (0)

#endif
