// Reporting services of the engine. A Report is where one run's (or one
// level's) messages and warnings go; the build layer decides whether they
// reach the host at once or are held and released later in level order.
// Every text goes on as the argument of "%s", so a lump named A%DS reaches
// the console unchanged.
//
// Fatal conditions are exceptions: FailFatal and FailInternal throw a
// FatalError that the build layer catches, releasing the run's state before
// it tells the host. No function of this file touches state of its own.
#ifndef TARVIK_BASE_REPORT_H
#define TARVIK_BASE_REPORT_H

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#define TARVIK_PRINTF(f, a) __attribute__((format(printf, f, a)))

// A fatal error on its way to the host: what() is the bare text, framed()
// the text as the host shows it.
class FatalError : public std::runtime_error {
 public:
  FatalError(const char *frame, const std::string &text)
      : std::runtime_error(text), frame_(frame) {}
  const char *frame() const { return frame_; }

 private:
  const char *frame_;  // a format taking the text as its one "%s"
};

constexpr const char *FATAL_FRAME = "\nError: *** %s ***\n\n";
constexpr const char *INTERNAL_FRAME = "\nINTERNAL ERROR: *** %s ***\n\n";

[[noreturn]] void FailFatal(const char *format, ...) TARVIK_PRINTF(1, 2);
[[noreturn]] void FailInternal(const char *format, ...) TARVIK_PRINTF(1, 2);

// printf into a growing string: no buffer can overflow or cut a file name.
std::string FormatText(const char *format, ...) TARVIK_PRINTF(1, 2);

class Report {
 public:
  explicit Report(bool show_minor_warnings) : show_minor_(show_minor_warnings) {}
  virtual ~Report() = default;
  Report(const Report &) = delete;
  Report &operator=(const Report &) = delete;

  void Message(const char *format, ...) TARVIK_PRINTF(2, 3);
  void Warning(const char *format, ...) TARVIK_PRINTF(2, 3);
  // Counted always, formatted and shown only when minor warnings are shown.
  void MinorWarning(const char *format, ...) TARVIK_PRINTF(2, 3);

  int serious_warnings() const { return serious_; }
  int minor_warnings() const { return minor_; }
  virtual bool shows_minor_warnings() const { return show_minor_; }

  // Takes a text another report counted already (see HeldReport).
  void Pass(const char *frame, const std::string &text) { Emit(frame, text); }
  void ResetCounts() { serious_ = minor_ = 0; }
  // Adds another report's counts, as when its texts are passed on here.
  void AddCounts(const Report &other) {
    serious_ += other.serious_;
    minor_ += other.minor_;
  }

 protected:
  // One text and its frame ("%s" or "Warning: %s"), counted already.
  virtual void Emit(const char *frame, const std::string &text) = 0;

 private:
  bool show_minor_;
  int serious_ = 0;
  int minor_ = 0;
};

// A report that keeps its texts, to pass them on later in order.
class HeldReport : public Report {
 public:
  using Report::Report;
  // Passes every held text on to `to`, with the counts, and forgets them.
  void ReleaseTo(Report &to);

 protected:
  void Emit(const char *frame, const std::string &text) override {
    held_.emplace_back(frame, text);
  }

 private:
  std::vector<std::pair<const char *, std::string>> held_;
};

#endif
