/*
 * Turns the engine's callbacks into fields a test can inspect afterwards. The free functions get
 * their TestHost back from the context pointer and add to its lists, text or tick count. The
 * constructor fills funcs with them and with `this` as the context, so a report sent through
 * TestHostReport::Emit takes the same route into messages.
 */
#include "test_host.h"

#include <cstdarg>
#include <cstdio>

#include "base/report.h"

namespace {

// Text past 8191 characters is cut off; vsnprintf still ends it with a null.
std::string Format(const char *format, va_list args) {
  char buffer[8192];
  std::vsnprintf(buffer, sizeof buffer, format, args);
  return buffer;
}

TestHost &Host(void *context) { return *static_cast<TestHost *>(context); }

void Fatal(void *context, const char *format, ...) {
  va_list args;
  va_start(args, format);
  Host(context).fatal = Format(format, args);
  va_end(args);
}

void Message(void *context, const char *format, ...) {
  va_list args;
  va_start(args, format);
  Host(context).messages.push_back(Format(format, args));
  va_end(args);
}

void TickCall(void *context) { Host(context).ticks++; }
int Begin(void *context, int kind) {
  Host(context).display.push_back("begin " + std::to_string(kind));
  return kind == 1 || kind == 2;
}
void Title(void *context, const char *title) {
  Host(context).display.push_back(std::string("title ") + title);
}
void Value(void *context, int bar, int count) {
  Host(context).display.push_back("value " + std::to_string(bar) + " " + std::to_string(count));
}
void Limit(void *context, int bar, int limit) {
  Host(context).display.push_back("limit " + std::to_string(bar) + " " + std::to_string(limit));
}
void Text(void *context, int bar, const char *text) {
  Host(context).display.push_back("text " + std::to_string(bar) + " " + text);
}
void End(void *context) { Host(context).display.push_back("end"); }

}  // namespace

TestHostReport::TestHostReport(const TestHost &host) : Report(false), host_(host) {}

bool TestHostReport::shows_minor_warnings() const { return host_.info.show_minor_warnings != 0; }

void TestHostReport::Emit(const char *frame, const std::string &text) {
  // The frame serves as the printf format and the text as its argument, so a percent sign in the
  // text stays literal.
  host_.funcs.report_message(host_.funcs.context, frame, text.c_str());
}

// Matched to the fields of BuildFuncs by position.
TestHost::TestHost() : funcs{Fatal, Message, TickCall, Begin, Title, Value, Limit, Text, End, this} {}

std::string TestHost::AllMessages() const {
  std::string all;
  for (const auto &m : messages) all += m;
  return all;
}

int TestHost::CountMessages(const std::string &text) const {
  // A message counts once, however often it holds the text.
  int n = 0;
  for (const auto &m : messages)
    if (m.find(text) != std::string::npos) n++;
  return n;
}
