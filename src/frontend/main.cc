// The console program: banner, credits or help, then one build.
#include <cstdio>
#include <exception>
#include <new>

#include <tarvik/tarvik.h>
#include "frontend/console.h"
#include "frontend/huge_pages.h"
#include "frontend/texts.h"

namespace {

// Ends the process with code 5, showing the step's text or its fallback.
[[noreturn]] void FailStep(const BuildComms &comms, const char *fallback) {
  ConsoleFail(stderr, "Error: %s\n", comms.error_text.empty() ? fallback : comms.error_text.c_str());
}

int Build(const char *const *args, int count) {
  BuildInfo info = DefaultBuildInfo;
  BuildComms comms = DefaultBuildComms;
  if (ParseOptions(info, comms, args, count) != BuildSucceeded)
    FailStep(comms, "(Unknown error when parsing args)");
  if (ValidateSettings(info, comms) != BuildSucceeded)
    FailStep(comms, "(Unknown error when checking args)");
  Console console(!info.hide_progress && ConsoleShowsProgress());
  if (RunBuild(info, console.Funcs(), comms) != BuildSucceeded)
    FailStep(comms, "(Unknown error during build)");
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  RestartWithHugePages(argv);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  ConsolePrint("%s", banner_text);

  if (argc <= 1) {
    ConsolePrint("%s", credits_text);
    return 1;
  }
  if (IsHelpRequest(argv[1])) {
    ConsolePrint("%s", help_text);
    return 1;
  }

  // The engine reports its own failures through the console; anything that
  // still escapes it must end as an error, never as an abort.
  try {
    return Build(argv + 1, argc - 1);
  } catch (const std::bad_alloc &) {
    ConsoleFail(stderr, "Error: %s\n", "Out of memory");
  } catch (const std::exception &e) {
    ConsoleFail(stderr, "Error: %s\n", e.what());
  }
}
