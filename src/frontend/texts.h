// The console program's fixed texts.
#ifndef TARVIK_FRONTEND_TEXTS_H
#define TARVIK_FRONTEND_TEXTS_H

// Two framed lines naming the program and its version, with an empty line
// before and after.
extern const char banner_text[];
// Printed when the program is run without arguments.
extern const char credits_text[];
// Printed for a help request.
extern const char help_text[];

// True for "/?", "-h", "-help", "--help", "-HELP" and "--HELP", letter case
// included: "-Help" is an unknown option instead.
bool IsHelpRequest(const char *arg);

#endif
