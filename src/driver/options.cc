// Option parsing and the checks that complete the settings before a build.
#include "driver/options.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "base/report.h"
#include <tarvik/tarvik.h>
#include "base/text.h"

namespace {

// More workers than this only cost memory.
constexpr int MAX_THREADS = 256;

unsigned char Upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

enum class Value { None, FileName, Number, Text };

struct Option {
  const char *name;
  Value value;
  std::string BuildInfo::*text;  // set for Value::FileName and Value::Text
  int32_t BuildInfo::*field;     // the number, or the flag set to 1
  const char *missing;           // error when the value is missing
};

// Compared in this order; the first match wins.
const Option options[] = {
    {"o", Value::FileName, &BuildInfo::output_path, nullptr, "Missing filename for the -o option"},
    {"factor", Value::Number, nullptr, &BuildInfo::split_factor, "Missing factor value"},
    {"maxblock", Value::Number, nullptr, &BuildInfo::blockmap_limit, "Missing maxblock value"},
    {"noreject", Value::None, nullptr, &BuildInfo::skip_reject, nullptr},
    {"noprog", Value::None, nullptr, &BuildInfo::hide_progress, nullptr},
    {"warn", Value::None, nullptr, &BuildInfo::show_minor_warnings, nullptr},
    {"packsides", Value::None, nullptr, &BuildInfo::merge_sidedefs, nullptr},
    {"v1", Value::None, nullptr, &BuildInfo::v1_gl_vertices, nullptr},
    {"loadall", Value::None, nullptr, &BuildInfo::load_everything, nullptr},
    {"nogl", Value::None, nullptr, &BuildInfo::skip_gl_nodes, nullptr},
    {"nonormal", Value::None, nullptr, &BuildInfo::skip_normal_nodes, nullptr},
    {"forcenormal", Value::None, nullptr, &BuildInfo::rebuild_normal_nodes, nullptr},
    {"forcegwa", Value::None, nullptr, &BuildInfo::write_gwa, nullptr},
    {"keepsect", Value::None, nullptr, &BuildInfo::keep_unused_sectors, nullptr},
    {"noprune", Value::None, nullptr, &BuildInfo::prune_nothing, nullptr},
    {"hexen", Value::None, nullptr, &BuildInfo::assume_hexen, nullptr},
    {"xnod", Value::None, nullptr, &BuildInfo::extended_normal_nodes, nullptr},
    {"compress", Value::None, nullptr, &BuildInfo::compress_nodes, nullptr},
    {"v5", Value::None, nullptr, &BuildInfo::v5_gl_nodes, nullptr},
    {"threads", Value::Number, nullptr, &BuildInfo::threads, "Missing threads value"},
    {"maps", Value::Text, &BuildInfo::level_patterns, nullptr,
     "Missing level names for the -maps option"},
    {"fullreject", Value::None, nullptr, &BuildInfo::full_reject, nullptr},
};

const Option *FindOption(const char *name) {
  for (const Option &option : options)
    if (TextCompareNoCase(option.name, name) == 0) return &option;
  return nullptr;
}

// Decimal with the strtol rules. Values beyond 32 bits are clamped as a
// 32-bit strtol would clamp them, so a huge number never wraps into a
// plausible one.
int32_t ReadNumber(const char *text) {
  long value = std::strtol(text, nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

int Reject(BuildComms &comms, std::string text) {
  comms.error_text = std::move(text);
  return BuildArgsRejected;
}

int Correct(BuildComms &comms, const char *text) {
  comms.error_text = text;
  return BuildArgsCorrected;
}

}  // namespace

bool HasExtension(const std::string &name, const std::string &extension) {
  if (name.size() < extension.size() + 1) return false;
  size_t suffix = name.size() - extension.size();
  for (size_t i = 0; i < extension.size(); i++)
    if (Upper(static_cast<unsigned char>(name[suffix + i])) !=
        Upper(static_cast<unsigned char>(extension[i])))
      return false;
  size_t dot = suffix - 1;
  return name[dot] == '.' && dot > 0;
}

std::string SwapExtension(const std::string &name, const std::string &extension) {
  std::string result = name;
  // Only a dot in the file's own name starts an extension: "maps.d/MAP01"
  // becomes "maps.d/MAP01.gwa", not "maps.gwa" in the folder above.
  size_t slash = result.rfind('/');
  size_t dot = result.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    result.resize(dot + 1);
  else
    result += '.';
  return result + extension;
}

int ParseOptions(BuildInfo &info, BuildComms &comms, const char *const *args, int count) {
  comms.error_text.clear();
  bool have_file_name = false;

  for (int i = 0; i < count; i++) {
    const char *arg = args[i];
    if (arg[0] != '-') {
      if (have_file_name) return Reject(comms, "Too many filenames.  Use the -o option");
      info.input_path = arg;
      have_file_name = true;
      continue;
    }

    // -warn and --warn name the same option.
    const char *name = (arg[1] == '-') ? arg + 2 : arg + 1;
    const Option *option = FindOption(name);
    if (!option) return Reject(comms, FormatText("Unknown option: %s", arg));

    if (option->value == Value::None) {
      info.*option->field = 1;
      continue;
    }
    // The value is the next argument, whatever it looks like.
    if (i + 1 >= count) return Reject(comms, option->missing);
    const char *value = args[++i];
    if (option->text)
      info.*option->text = value;
    else
      info.*option->field = ReadNumber(value);
  }
  return BuildSucceeded;
}

int ValidateSettings(BuildInfo &info, BuildComms &comms) {
  comms.error_text.clear();
  info.output_name_derived = 0;
  info.same_file = 0;

  if (info.input_path.empty()) return Reject(comms, "Missing input filename !");

  if (info.output_path.empty()) {
    info.output_path = SwapExtension(info.input_path, "gwa");
    info.write_gwa = 1;
    info.output_name_derived = 1;
  } else if (HasExtension(info.output_path, "gwa")) {
    info.write_gwa = 1;
  }

  // The input will be overwritten, so nothing may be copied from it while
  // the output is written.
  if (TextCompareNoCase(info.input_path.c_str(), info.output_path.c_str()) == 0) {
    info.load_everything = 1;
    info.same_file = 1;
  }

  if (info.prune_nothing && info.merge_sidedefs) {
    info.merge_sidedefs = 0;
    return Correct(comms, "-noprune and -packsides cannot be used together");
  }
  if (info.write_gwa) {
    if (info.skip_gl_nodes) {
      info.skip_gl_nodes = 0;
      return Correct(comms, "-nogl with GWA file: nothing to do !");
    }
    if (info.rebuild_normal_nodes) {
      info.rebuild_normal_nodes = 0;
      return Correct(comms, "-forcenormal used, but GWA files don't have normal nodes");
    }
  }
  if (info.skip_normal_nodes && info.rebuild_normal_nodes) {
    info.rebuild_normal_nodes = 0;
    return Correct(comms, "-forcenormal and -nonormal cannot be used together");
  }
  if (info.split_factor <= 0) {
    info.split_factor = 7;
    return Correct(comms, "Bad factor value !");
  }
  if (info.v1_gl_vertices && info.v5_gl_nodes) {
    info.v1_gl_vertices = 0;
    return Correct(comms, "-v1 and -v5 cannot be used together");
  }
  if (info.threads < 0 || info.threads > MAX_THREADS) {
    info.threads = 0;
    return Correct(comms, "Bad threads value !");
  }
  // Keeping the old REJECT and building a new one contradict each other:
  // no guess at which was meant.
  if (info.full_reject && info.skip_reject)
    return Reject(comms, "-fullreject and -noreject cannot be used together");
  if (info.blockmap_limit < 1000 || info.blockmap_limit > 64000) {
    info.blockmap_limit = 44000;
    return Correct(comms, "Bad blocklimit value !");
  }
  return BuildSucceeded;
}
