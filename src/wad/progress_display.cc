/*
 * Passes progress calls on to the host's entries and does nothing when an entry is empty. Texts go
 * over as pointers into the caller's strings, which hold only while those strings live unchanged.
 */
#include "wad/progress_display.h"

#include "base/report.h"

void DisplayBegin(int kind) {
  if (Host().display_begin) Host().display_begin(kind);  // the answer changes nothing
}

void DisplayTitle(const std::string &title) {
  if (Host().display_title) Host().display_title(title.c_str());
}

void DisplayBarValue(int bar, int count) {
  if (Host().display_bar_value) Host().display_bar_value(bar, count);
}

void DisplayBarLimit(int bar, int limit) {
  if (Host().display_bar_limit) Host().display_bar_limit(bar, limit);
}

void DisplayBarText(int bar, const std::string &text) {
  if (Host().display_bar_text) Host().display_bar_text(bar, text.c_str());
}

void DisplayEnd() {
  if (Host().display_end) Host().display_end();
}
