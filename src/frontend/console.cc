/*
 * Prints messages on standard output and draws a self-erasing percentage on the error stream,
 * behind a table of plain function callbacks. The small adapters turn the context pointer back
 * into the Console that Funcs stored and forward to its methods. A display runs DisplayBegin,
 * BarLimit, BarValue, DisplayEnd; beginning clears the limit, so values are dropped until a
 * positive one is set.
 */
#include "frontend/console.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdlib>

namespace {

Console &Of(void *context) { return *static_cast<Console *>(context); }

void Fatal(void *context, const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(Of(context).errors(), format, args);
  va_end(args);
  std::fflush(Of(context).errors());
  std::exit(5);
}

void Message(void *, const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::fflush(stdout);
}

void Ignore(void *) {}
void IgnoreText(void *, const char *) {}
void IgnoreBarText(void *, int, const char *) {}
int Begin(void *context, int kind) { return Of(context).DisplayBegin(kind); }
void Limit(void *context, int bar, int limit) { Of(context).BarLimit(bar, limit); }
void Value(void *context, int bar, int count) { Of(context).BarValue(bar, count); }
void End(void *context) { Of(context).DisplayEnd(); }

}  // namespace

void ConsoleFail(std::FILE *errors, const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(errors, format, args);
  va_end(args);
  std::fflush(errors);
  std::exit(5);
}

void ConsolePrint(const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::fflush(stdout);
}

bool ConsoleShowsProgress() { return isatty(STDOUT_FILENO) && isatty(STDERR_FILENO); }

BuildFuncs Console::Funcs() {
  // The braces fill BuildFuncs by position, so their order must match its fields. The console must
  // outlive every use of the result.
  BuildFuncs funcs{Fatal, Message, Ignore, Begin, IgnoreText, Value, Limit, IgnoreBarText, End};
  funcs.context = this;
  return funcs;
}

// The cursor goes back to where the text began, so the next text overwrites it.
void Console::WriteErase() {
  std::fputs("                \b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b", errors_);
}

void Console::WritePercent(int percent) {
  std::fprintf(errors_, "--%3d%%--\b\b\b\b\b\b\b\b", percent);
}

int Console::DisplayBegin(int kind) {
  // Erases before the kind changes, while display_kind_ still tells whether an earlier display may
  // have left text; a refused kind erases it too.
  if (display_kind_ != 0 && show_progress_) WriteErase();
  if (kind != DisplayTwoBars && kind != DisplayOneBar) {
    display_kind_ = 0;
    return 0;
  }
  display_kind_ = kind;
  bar_limit_ = 0;
  return 1;
}

void Console::BarLimit(int bar, int limit) {
  if (display_kind_ == 0 || !show_progress_ || bar != 1) return;
  bar_limit_ = limit;
  // No percentage equals -1, so the first value after a new limit is written even if it repeats
  // the last.
  last_percent_ = -1;
}

// Only bar 1 is shown: the level during a build, the lumps while a file is
// read or written.
void Console::BarValue(int bar, int count) {
  if (display_kind_ == 0 || !show_progress_ || bar_limit_ <= 0 || bar != 1) return;
  if (count > bar_limit_)
    ConsoleFail(errors_, "\nINTERNAL ERROR: Progress went past target !\n\n");
  // Widened before multiplying: 1000000000 of 2000000000 gives 50, where a 32-bit int would
  // overflow. Division drops the fraction, so 2 of 3 shows 66.
  int percent = static_cast<int>(static_cast<long long>(count) * 100 / bar_limit_);
  if (percent == last_percent_) return;
  if (percent == 0)
    WriteErase();
  else
    WritePercent(percent);
  last_percent_ = percent;
}

void Console::DisplayEnd() {
  if (display_kind_ != 0 && show_progress_) WriteErase();
}
