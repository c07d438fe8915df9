#include "test_host.h"

#include <cstdarg>
#include <cstdio>

#include "base/report.h"
#include "test_world.h"

std::vector<std::string> TestHost::messages;
std::string TestHost::fatal;
int TestHost::ticks = 0;
std::vector<std::string> TestHost::display;

namespace {

std::string Format(const char *format, va_list args) {
  char buffer[8192];
  std::vsnprintf(buffer, sizeof buffer, format, args);
  return buffer;
}

void Fatal(void *, const char *format, ...) {
  va_list args;
  va_start(args, format);
  TestHost::fatal = Format(format, args);
  va_end(args);
}

void Message(void *, const char *format, ...) {
  va_list args;
  va_start(args, format);
  TestHost::messages.push_back(Format(format, args));
  va_end(args);
}

void TickCall(void *) { TestHost::ticks++; }
int Begin(void *, int kind) {
  TestHost::display.push_back("begin " + std::to_string(kind));
  return kind == 1 || kind == 2;
}
void Title(void *, const char *title) { TestHost::display.push_back(std::string("title ") + title); }
void Value(void *, int bar, int count) {
  TestHost::display.push_back("value " + std::to_string(bar) + " " + std::to_string(count));
}
void Limit(void *, int bar, int limit) {
  TestHost::display.push_back("limit " + std::to_string(bar) + " " + std::to_string(limit));
}
void Text(void *, int bar, const char *text) {
  TestHost::display.push_back("text " + std::to_string(bar) + " " + text);
}
void End(void *) { TestHost::display.push_back("end"); }

}  // namespace

TestHost::TestHost()
    : funcs{Fatal, Message, TickCall, Begin, Title, Value, Limit, Text, End, this} {
  messages.clear();
  fatal.clear();
  ticks = 0;
  display.clear();
  Install();
}

TestHost::~TestHost() { SetTestHost(nullptr); }

void TestHost::Install() { SetTestHost(this); }

std::string TestHost::AllMessages() {
  std::string all;
  for (const auto &m : messages) all += m;
  return all;
}

int TestHost::CountMessages(const std::string &text) {
  int n = 0;
  for (const auto &m : messages)
    if (m.find(text) != std::string::npos) n++;
  return n;
}
