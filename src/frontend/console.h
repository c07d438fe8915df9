// The console's implementations of the engine's callbacks: messages on
// standard output, errors and a self-erasing percentage on the error stream.
#ifndef TARVIK_FRONTEND_CONSOLE_H
#define TARVIK_FRONTEND_CONSOLE_H

#include <cstdio>

#include "build/tarvik.h"

// Display state; only display_begin changes the kind.
extern int console_display_kind;  // 0 when none was begun or it was refused
extern int console_bar_limit;     // target of bar 1
extern int console_last_percent;  // last one written; -1 after a new limit, 0 at start
extern int progress_hidden;       // -noprog: the display prints nothing

// Where errors and progress are written: the error stream, unless a test
// points it elsewhere.
extern FILE *console_errors;

// Writes the message to the error stream and ends the process with code 5.
[[noreturn]] void ConsoleFatal(const char *format, ...)
    __attribute__((format(printf, 1, 2)));
void ConsolePrint(const char *format, ...) __attribute__((format(printf, 1, 2)));

int ConsoleDisplayBegin(int kind);
void ConsoleBarLimit(int bar, int limit);
void ConsoleBarValue(int bar, int count);
void ConsoleDisplayEnd();

extern const BuildFuncs ConsoleFuncs;

#endif
