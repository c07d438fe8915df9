#include "frontend/console.h"

#include <cstdarg>
#include <cstdlib>

int console_display_kind = 0;
int console_bar_limit = 0;
int console_last_percent = 0;
int progress_hidden = 0;
FILE *console_errors = stderr;

namespace {

// The cursor goes back to where the text began, so the next text overwrites it.
void WriteErase() {
  std::fputs("                \b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b", console_errors);
}

void WritePercent(int percent) {
  std::fprintf(console_errors, "--%3d%%--\b\b\b\b\b\b\b\b", percent);
}

void Ignore() {}
void IgnoreText(const char *) {}
void IgnoreBarText(int, const char *) {}

}  // namespace

void ConsoleFatal(const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(console_errors, format, args);
  va_end(args);
  std::fflush(console_errors);
  std::exit(5);
}

void ConsolePrint(const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::fflush(stdout);
}

int ConsoleDisplayBegin(int kind) {
  if (console_display_kind != 0 && !progress_hidden) WriteErase();
  if (kind != DisplayTwoBars && kind != DisplayOneBar) {
    console_display_kind = 0;
    return 0;
  }
  console_display_kind = kind;
  console_bar_limit = 0;
  return 1;
}

void ConsoleBarLimit(int bar, int limit) {
  if (console_display_kind == 0 || progress_hidden || bar != 1) return;
  console_bar_limit = limit;
  console_last_percent = -1;
}

// Only bar 1 is shown: the level during a build, the lumps while a file is
// read or written.
void ConsoleBarValue(int bar, int count) {
  if (console_display_kind == 0 || progress_hidden || console_bar_limit <= 0 || bar != 1)
    return;
  if (count > console_bar_limit)
    ConsoleFatal("\nINTERNAL ERROR: Progress went past target !\n\n");
  int percent = static_cast<int>(static_cast<long long>(count) * 100 / console_bar_limit);
  if (percent == console_last_percent) return;
  if (percent == 0)
    WriteErase();
  else
    WritePercent(percent);
  console_last_percent = percent;
}

void ConsoleDisplayEnd() {
  if (console_display_kind != 0 && !progress_hidden) WriteErase();
}

const BuildFuncs ConsoleFuncs = {
    ConsoleFatal,       ConsolePrint,    Ignore,          ConsoleDisplayBegin, IgnoreText,
    ConsoleBarValue,    ConsoleBarLimit, IgnoreBarText,   ConsoleDisplayEnd,
};
