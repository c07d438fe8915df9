// The engine's interface for hosts: the settings and results records, the
// result codes, the callback table through which the engine reports, and the
// entry points a front end calls in order: ParseOptions, ValidateSettings,
// RunBuild.
#ifndef TARVIK_TARVIK_H
#define TARVIK_TARVIK_H

#include <atomic>
#include <cstdint>
#include <string>

#define TARVIK_VERSION "0.1.0"

// Settings of one build. Texts are owned by the record; an empty text means
// "none".
struct BuildInfo {
  std::string input_path;
  std::string output_path;
  int32_t split_factor = 7;
  int32_t skip_reject = 0;          // -noreject
  int32_t hide_progress = 0;        // -noprog
  int32_t show_minor_warnings = 0;  // -warn
  int32_t assume_hexen = 0;         // -hexen
  int32_t merge_sidedefs = 0;       // -packsides
  int32_t v1_gl_vertices = 0;       // -v1
  int32_t load_everything = 0;      // -loadall, checks
  int32_t skip_gl_nodes = 0;        // -nogl
  int32_t skip_normal_nodes = 0;    // -nonormal
  int32_t rebuild_normal_nodes = 0; // -forcenormal
  int32_t write_gwa = 0;            // -forcegwa, checks
  int32_t keep_unused_sectors = 0;  // -keepsect
  int32_t prune_nothing = 0;        // -noprune
  int32_t blockmap_limit = 44000;   // -maxblock
  int32_t extended_normal_nodes = 0; // -xnod
  int32_t compress_nodes = 0;       // -compress
  int32_t v5_gl_nodes = 0;          // -v5
  int32_t threads = 0;              // -threads: 0 the hardware threads the process may run on
  std::string level_patterns;       // -maps: comma-separated, '*' and '?'; empty: every level
  int32_t full_reject = 0;          // -fullreject
  int32_t output_name_derived = 0;  // checks only
  int32_t same_file = 0;            // checks only
};

// Results of a build. An empty error_text means "no text".
struct BuildComms {
  BuildComms() = default;
  BuildComms(const BuildComms &other)
      : error_text(other.error_text), cancel_requested(other.cancel_requested.load()) {}
  BuildComms &operator=(const BuildComms &other) {
    error_text = other.error_text;
    cancel_requested = other.cancel_requested.load();
    return *this;
  }

  std::string error_text;
  // The host sets this to stop a build: from one of its callbacks, or from
  // any other thread, also just before RunBuild begins. RunBuild never
  // clears it: a host that builds again after a cancel clears it first.
  std::atomic<int32_t> cancel_requested = 0;
};

inline const BuildInfo DefaultBuildInfo{};
inline const BuildComms DefaultBuildComms{};

enum BuildResult : int {
  BuildSucceeded = 0,
  BuildFailed = 1,
  BuildArgsRejected = 2,
  BuildArgsCorrected = 3,
  BuildReadFailed = 4,
  BuildWriteFailed = 5,
  BuildCancelled = 6,
};

enum DisplayKind : int {
  DisplayTwoBars = 1,  // building: bar 1 the level, bar 2 the file
  DisplayOneBar = 2,   // reading or writing: bar 1 the lumps
};

// The nine host operations, and the host's own state. The engine passes
// `context` back as the first argument of every call, so a host keeps what
// it shows and counts in an object of its own (two builds at once each get
// theirs), never in globals. The engine passes every text of its own as the
// argument of "%s" (or "Warning: %s"), never as a format. A missing
// operation is skipped.
//
// report_fatal must not return to the engine. A host that cannot end the
// process (a fuzzer, a long-lived GUI) may return anyway: the engine then
// unwinds, releases the whole run's state and RunBuild returns BuildFailed
// with the fatal text in error_text.
struct BuildFuncs {
  void (*report_fatal)(void *context, const char *format, ...);
  void (*report_message)(void *context, const char *format, ...);
  void (*tick)(void *context);
  int (*display_begin)(void *context, int kind);
  void (*display_title)(void *context, const char *title);
  void (*display_bar_value)(void *context, int bar, int count);
  void (*display_bar_limit)(void *context, int bar, int limit);
  void (*display_bar_text)(void *context, int bar, const char *text);
  void (*display_end)(void *context);
  void *context = nullptr;
};

// Fills info from the command-line arguments (program name excluded).
int ParseOptions(BuildInfo &info, BuildComms &comms, const char *const *args,
                 int count);

// Checks and completes the settings before a build.
int ValidateSettings(BuildInfo &info, BuildComms &comms);

// Reads info.input_path, builds every level and writes info.output_path.
// Every callback is called from the thread that called RunBuild, whatever
// the number of threads the build uses. Runs on different files may go on
// at the same time on different threads.
int RunBuild(const BuildInfo &info, const BuildFuncs &funcs, BuildComms &comms);

#endif
