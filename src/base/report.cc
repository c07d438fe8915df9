#include "base/report.h"

#include <cstdarg>
#include <cstdio>

int serious_warnings = 0;
int minor_warnings = 0;

namespace {

const BuildInfo *run_info = nullptr;
const BuildFuncs *run_funcs = nullptr;
BuildComms *run_comms = nullptr;

std::string FormatList(const char *format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  char small[1024];
  int needed = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (needed < 0) return std::string();
  if (static_cast<size_t>(needed) < sizeof small) return std::string(small, needed);
  std::string text(static_cast<size_t>(needed) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<size_t>(needed));
  return text;
}

[[noreturn]] void Fail(const char *frame, const std::string &text) {
  if (run_funcs && run_funcs->report_fatal) run_funcs->report_fatal(frame, text.c_str());
  throw FatalError(text);
}

void Report(const char *frame, const std::string &text) {
  if (run_funcs && run_funcs->report_message) run_funcs->report_message(frame, text.c_str());
}

}  // namespace

std::string FormatText(const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatList(format, args);
  va_end(args);
  return text;
}

void FailFatal(const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatList(format, args);
  va_end(args);
  Fail("\nError: *** %s ***\n\n", text);
}

void FailInternal(const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatList(format, args);
  va_end(args);
  Fail("\nINTERNAL ERROR: *** %s ***\n\n", text);
}

void ShowMessage(const char *format, ...) {
  va_list args;
  va_start(args, format);
  Report("%s", FormatList(format, args));
  va_end(args);
}

void ShowWarning(const char *format, ...) {
  serious_warnings++;
  va_list args;
  va_start(args, format);
  Report("Warning: %s", FormatList(format, args));
  va_end(args);
}

// Counted always, formatted and shown only with -warn.
void ShowMinorWarning(const char *format, ...) {
  minor_warnings++;
  if (!run_info || !run_info->show_minor_warnings) return;
  va_list args;
  va_start(args, format);
  Report("Warning: %s", FormatList(format, args));
  va_end(args);
}

void SetRunReferences(const BuildInfo *info, const BuildFuncs *funcs, BuildComms *comms) {
  run_info = info;
  run_funcs = funcs;
  run_comms = comms;
}

void ClearRunReferences() { SetRunReferences(nullptr, nullptr, nullptr); }

bool RunInProgress() { return run_info && run_funcs && run_comms; }

const BuildInfo &Settings() {
  static const BuildInfo defaults{};
  return run_info ? *run_info : defaults;
}

const BuildFuncs &Host() {
  static const BuildFuncs none{};
  return run_funcs ? *run_funcs : none;
}

BuildComms &Comms() {
  static BuildComms none{};
  return run_comms ? *run_comms : none;
}

void Tick() {
  if (run_funcs && run_funcs->tick) run_funcs->tick();
}

bool CancelRequested() { return run_comms && run_comms->cancel_requested != 0; }
