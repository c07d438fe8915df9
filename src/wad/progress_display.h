// The host's progress display, called safely: a host may leave any entry
// empty, and tests may run a step without a host at all.
#ifndef TARVIK_WAD_PROGRESS_DISPLAY_H
#define TARVIK_WAD_PROGRESS_DISPLAY_H

#include <string>

void DisplayBegin(int kind);
void DisplayTitle(const std::string &title);
void DisplayBarValue(int bar, int count);
void DisplayBarLimit(int bar, int limit);
void DisplayBarText(int bar, const std::string &text);
void DisplayEnd();

#endif
