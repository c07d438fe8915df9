// The console host: messages on standard output, errors and a self-erasing
// percentage on the error stream. Its display state lives in the Console
// object, which the engine's callbacks reach through BuildFuncs::context.
#ifndef TARVIK_FRONTEND_CONSOLE_H
#define TARVIK_FRONTEND_CONSOLE_H

#include <cstdio>

#include <tarvik/tarvik.h>

// Writes the message to `errors` and ends the process with code 5.
[[noreturn]] void ConsoleFail(std::FILE *errors, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
// Writes the message to standard output at once.
void ConsolePrint(const char *format, ...) __attribute__((format(printf, 1, 2)));

// True when a progress bar is worth drawing: standard output and the error
// stream are both terminals (in a log, a redrawn percentage is only noise).
bool ConsoleShowsProgress();

class Console {
 public:
  // show_progress false: the display prints nothing (-noprog, or no
  // terminal). Errors and progress go to `errors`.
  explicit Console(bool show_progress, std::FILE *errors = stderr)
      : show_progress_(show_progress), errors_(errors) {}
  Console(const Console &) = delete;
  Console &operator=(const Console &) = delete;

  // The callbacks, with this console as their context.
  BuildFuncs Funcs();

  // Display calls; only DisplayBegin changes the kind.
  int DisplayBegin(int kind);
  void BarLimit(int bar, int limit);
  void BarValue(int bar, int count);
  void DisplayEnd();

  int display_kind() const { return display_kind_; }
  std::FILE *errors() const { return errors_; }

 private:
  void WriteErase();
  void WritePercent(int percent);

  const bool show_progress_;
  std::FILE *const errors_;
  int display_kind_ = 0;   // 0 when none was begun or it was refused
  int bar_limit_ = 0;      // target of bar 1
  int last_percent_ = 0;   // last one written; -1 after a new limit, 0 at start
};

#endif
