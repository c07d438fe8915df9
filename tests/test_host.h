// A host for engine tests: records everything the engine reports, and turns
// fatal errors into FatalError exceptions (report_fatal returns, so the
// engine throws) that a test can expect. Each test makes its own; the
// callbacks find it through the context the engine passes them.
#ifndef TARVIK_TESTS_TEST_HOST_H
#define TARVIK_TESTS_TEST_HOST_H

#include <string>
#include <vector>

#include "base/report.h"
#include "driver/host_link.h"
#include <tarvik/tarvik.h>

struct TestHost;

// Sends the engine's reports to the host's report_message, showing minor
// warnings when the host's settings (read at each report) ask for them.
class TestHostReport : public Report {
 public:
  explicit TestHostReport(const TestHost &host);
  bool shows_minor_warnings() const override;

 protected:
  void Emit(const char *frame, const std::string &text) override;

 private:
  const TestHost &host_;
};

struct TestHost {
  TestHost();
  TestHost(const TestHost &) = delete;
  TestHost &operator=(const TestHost &) = delete;

  BuildInfo info;
  BuildComms comms;
  BuildFuncs funcs;

  // The engine's Report and Progress for code a test calls directly (RunBuild
  // makes its own from funcs): both go to this host's callbacks.
  TestHostReport report{*this};
  HostProgress progress{funcs, comms};

  // Every report_message text, formatted, in order.
  std::vector<std::string> messages;
  // The last report_fatal text, formatted.
  std::string fatal;
  int ticks = 0;
  // Display calls as short strings: "begin 1", "value 1 33", "limit 2 30",
  // "text 1 Building ...", "title ...", "end".
  std::vector<std::string> display;

  // All messages joined.
  std::string AllMessages() const;
  // Number of messages that contain text.
  int CountMessages(const std::string &text) const;
};

// Runs statement, which must end in a fatal error, and records the error's
// text as the host would show it in host.fatal.
#define EXPECT_FATAL(host, statement)                                  \
  do {                                                                 \
    try {                                                              \
      statement;                                                       \
      ADD_FAILURE() << "no fatal error from " #statement;              \
    } catch (const FatalError &fatal_error) {                          \
      (host).fatal = FormatText(fatal_error.frame(), fatal_error.what()); \
    }                                                                  \
  } while (0)

#endif
