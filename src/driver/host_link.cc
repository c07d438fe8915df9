/*
 * Passes the engine's messages, fatal errors and display changes to the host's callbacks, and
 * reads the host's cancel request. A null callback is skipped, so a host may fill in just those it
 * wants. In a build, BeginFile comes first, then BeginLevel, step updates and EndLevel for each
 * level; level_steps_ and file_base_ carry the position between these calls.
 */
#include "driver/host_link.h"

// The engine's display kinds are the host's.
static_assert(TWO_BAR_DISPLAY == DisplayTwoBars && ONE_BAR_DISPLAY == DisplayOneBar);

void HostReport::Fatal(const FatalError &error) const {
  if (funcs_.report_fatal) funcs_.report_fatal(funcs_.context, error.frame(), error.what());
}

void HostReport::Emit(const char *frame, const std::string &text) {
  if (funcs_.report_message) funcs_.report_message(funcs_.context, frame, text.c_str());
}

void HostProgress::Begin(int kind) {
  if (funcs_.display_begin) funcs_.display_begin(funcs_.context, kind);  // the answer changes nothing
}

void HostProgress::Title(const std::string &title) {
  if (funcs_.display_title) funcs_.display_title(funcs_.context, title.c_str());
}

void HostProgress::BarValue(int bar, int count) {
  if (funcs_.display_bar_value) funcs_.display_bar_value(funcs_.context, bar, count);
}

void HostProgress::BarLimit(int bar, int limit) {
  if (funcs_.display_bar_limit) funcs_.display_bar_limit(funcs_.context, bar, limit);
}

void HostProgress::BarText(int bar, const std::string &text) {
  if (funcs_.display_bar_text) funcs_.display_bar_text(funcs_.context, bar, text.c_str());
}

void HostProgress::End() {
  if (funcs_.display_end) funcs_.display_end(funcs_.context);
}

void HostProgress::Tick() {
  if (funcs_.tick) funcs_.tick(funcs_.context);
}

bool HostProgress::Cancelled() { return comms_.cancel_requested.load() != 0; }

// steps is an advance added to the current position, while ShowLevelAt takes the position itself.
void HostProgress::LevelSteps(int steps) { ShowLevelAt(level_steps_ + steps); }

void HostProgress::LevelHeading(const std::string &heading) { BarText(1, heading); }

void HostProgress::BeginLumps(const std::string &title, const std::string &text, int limit) {
  Begin(ONE_BAR_DISPLAY);
  Title(title);
  BarText(1, text);
  BarLimit(1, limit);
  BarValue(1, 0);
}

void HostProgress::LumpValue(int count) { BarValue(1, count); }

void HostProgress::EndLumps() { End(); }

void HostProgress::BeginFile(const std::string &path, int level_count) {
  Begin(TWO_BAR_DISPLAY);
  Title("Tarvik Build Progress");
  BarText(2, "File: " + path);
  BarLimit(2, 10 * level_count);
  BarValue(2, 0);
  file_base_ = 0;
}

void HostProgress::BeginLevel() {
  BarLimit(1, 100);
  BarValue(1, 0);
  level_steps_ = 0;
}

void HostProgress::ShowLevelAt(int steps) {
  level_steps_ = steps;
  BarValue(1, level_steps_);
  // Integer division: with one level finished and 37 steps into the next, bar 2 shows 10 + 3 = 13.
  BarValue(2, file_base_ + level_steps_ / 10);
}

// Adds the full ten whatever level_steps_ reached, so bar 2 ends each level on a multiple of ten.
// BeginLevel must follow before more steps, or the old ones count again on the new base.
void HostProgress::EndLevel() {
  file_base_ += 10;
  BarValue(2, file_base_);
}
