/*
 * Turns printf-style arguments into finished strings, then either throws them in a FatalError or
 * hands them to Emit with a frame. The variadic functions share FormatList, so a text is complete
 * before a frame is applied to it.
 */
#include "base/report.h"

#include <cstdarg>
#include <cstdio>

namespace {

std::string FormatList(const char *format, va_list args) {
  va_list copy;
  // vsnprintf uses up the list it is given, so measuring works on a copy and args stays fresh for
  // the second pass.
  va_copy(copy, args);
  char small[1024];
  int needed = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (needed < 0) return std::string();
  // The returned length leaves out the NUL: 1023 still fits the 1024 bytes, 1024 needs the longer
  // string.
  if (static_cast<size_t>(needed) < sizeof small) return std::string(small, needed);
  std::string text(static_cast<size_t>(needed) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<size_t>(needed));
  return text;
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
  throw FatalError(FATAL_FRAME, text);
}

void FailInternal(const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatList(format, args);
  va_end(args);
  throw FatalError(INTERNAL_FRAME, text);
}

void Report::Message(const char *format, ...) {
  va_list args;
  va_start(args, format);
  Emit("%s", FormatList(format, args));
  va_end(args);
}

void Report::Warning(const char *format, ...) {
  serious_++;
  va_list args;
  va_start(args, format);
  Emit("Warning: %s", FormatList(format, args));
  va_end(args);
}

void Report::MinorWarning(const char *format, ...) {
  minor_++;
  if (!shows_minor_warnings()) return;
  va_list args;
  va_start(args, format);
  Emit("Warning: %s", FormatList(format, args));
  va_end(args);
}

void HeldReport::ReleaseTo(Report &to) {
  for (const auto &[frame, text] : held_) to.Pass(frame, text);
  // Pass counts nothing, so the counts are carried over separately.
  to.AddCounts(*this);
  held_.clear();
}
