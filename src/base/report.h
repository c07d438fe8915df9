// Reporting services shared by the whole engine, and the references of the
// run in progress. Every text goes to the host as the argument of "%s", so a
// lump named A%DS reaches the console unchanged.
#ifndef TARVIK_BASE_REPORT_H
#define TARVIK_BASE_REPORT_H

#include <stdexcept>
#include <string>

#include "build/tarvik.h"

#define TARVIK_PRINTF(f, a) __attribute__((format(printf, f, a)))

// Thrown after report_fatal when a host's report_fatal returns. RunBuild
// catches it, releases the run's state and returns BuildFailed.
class FatalError : public std::runtime_error {
 public:
  explicit FatalError(const std::string &text) : std::runtime_error(text) {}
};

[[noreturn]] void FailFatal(const char *format, ...) TARVIK_PRINTF(1, 2);
[[noreturn]] void FailInternal(const char *format, ...) TARVIK_PRINTF(1, 2);
void ShowMessage(const char *format, ...) TARVIK_PRINTF(1, 2);
void ShowWarning(const char *format, ...) TARVIK_PRINTF(1, 2);
void ShowMinorWarning(const char *format, ...) TARVIK_PRINTF(1, 2);

// printf into a growing string: no buffer can overflow or cut a file name.
std::string FormatText(const char *format, ...) TARVIK_PRINTF(1, 2);

// Warning totals of the current run.
extern int serious_warnings;
extern int minor_warnings;

// The references of the run in progress, recorded by RunBuild.
void SetRunReferences(const BuildInfo *info, const BuildFuncs *funcs,
                      BuildComms *comms);
void ClearRunReferences();
bool RunInProgress();
const BuildInfo &Settings();
const BuildFuncs &Host();
BuildComms &Comms();

// Shorthands for the host's callbacks.
void Tick();
bool CancelRequested();

#endif
