/*
 * Checks the two steps that turn command-line arguments into build settings, and the file-name
 * helpers they use. Parse runs the first step on fresh defaults, and ParseAndValidate adds the
 * second, so a test can look at raw parsed values or at completed ones. Most cases sit in tables
 * of arguments and expected results. Several of them pin which check comes first, so reordering
 * the checks in the code under test changes the expected texts.
 */
#include "driver/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <tarvik/tarvik.h>

namespace {

struct Parsed {
  int result;
  BuildInfo info;
  BuildComms comms;
};

// Starts from DefaultBuildInfo each time, so nothing carries over between cases. The arguments
// hold no program name: the first one is already an option or a file name.
Parsed Parse(std::vector<const char *> args) {
  Parsed p{0, DefaultBuildInfo, {}};
  p.result = ParseOptions(p.info, p.comms, args.data(), static_cast<int>(args.size()));
  return p;
}

// Parses, and when that succeeds, checks the settings too.
Parsed ParseAndValidate(std::vector<const char *> args) {
  Parsed p = Parse(std::move(args));
  // Skipped after a parse error, because ValidateSettings clears error_text and would wipe out the
  // message the test wants to see.
  if (p.result == BuildSucceeded) p.result = ValidateSettings(p.info, p.comms);
  return p;
}

}  // namespace

TEST(ParseOptions, SetsEveryOptionIgnoringCaseAndDashCount) {
  Parsed p = Parse({"-FACTOR", "12", "--o", "out.wad", "-MaxBlock", " +2000x", "in.wad",
                    "-noreject", "-noprog", "--warn", "-hexen", "-packsides", "-v1",
                    "-loadall", "-nogl", "-nonormal", "-forcenormal", "-forcegwa",
                    "-keepsect", "-noprune", "-fullreject"});
  ASSERT_EQ(p.result, BuildSucceeded) << p.comms.error_text;
  EXPECT_EQ(p.info.split_factor, 12);
  EXPECT_EQ(p.info.output_path, "out.wad");
  EXPECT_EQ(p.info.blockmap_limit, 2000);  // strtol: blanks and sign, stops at x
  EXPECT_EQ(p.info.input_path, "in.wad");
  // Pointers to members let one loop check all these flags; a flag option stores 1 in its field.
  const int32_t BuildInfo::*flags[] = {
      &BuildInfo::skip_reject,         &BuildInfo::hide_progress,
      &BuildInfo::show_minor_warnings, &BuildInfo::assume_hexen,
      &BuildInfo::merge_sidedefs,      &BuildInfo::v1_gl_vertices,
      &BuildInfo::load_everything,     &BuildInfo::skip_gl_nodes,
      &BuildInfo::skip_normal_nodes,   &BuildInfo::rebuild_normal_nodes,
      &BuildInfo::write_gwa,           &BuildInfo::keep_unused_sectors,
      &BuildInfo::prune_nothing,       &BuildInfo::full_reject};
  for (auto flag : flags) EXPECT_EQ(p.info.*flag, 1);
  EXPECT_EQ(p.info.output_name_derived, 0);
  EXPECT_EQ(p.info.same_file, 0);
  EXPECT_EQ(p.comms.error_text, "");
}

TEST(ParseOptions, ValuesAreTakenWhateverTheyLookLikeAndLaterOnesWin) {
  // The first -o swallows -warn as its file name, so the warning flag stays 0, and the second -o
  // then replaces that name. In the same way "abc" overwrites the 3 with 0; ParseOptions does not
  // object, as the range check belongs to ValidateSettings.
  Parsed p = Parse({"-o", "-warn", "-factor", "3", "-factor", "abc", "-o", "b.wad"});
  ASSERT_EQ(p.result, BuildSucceeded);
  EXPECT_EQ(p.info.output_path, "b.wad");
  EXPECT_EQ(p.info.show_minor_warnings, 0);
  EXPECT_EQ(p.info.split_factor, 0);  // no digits reads as 0
  EXPECT_EQ(Parse({"-o", "-warn"}).info.output_path, "-warn");
  EXPECT_EQ(Parse({"-MAPS", "map0?,E*", "-maps", "-skymap"}).info.level_patterns, "-skymap");
}

TEST(ParseOptions, HugeNumbersClampInsteadOfWrapping) {
  // 4294967303 is 2^32 + 7, so cutting it to 32 bits would give 7, a factor that passes
  // validation. Likewise -4294967296 is -2^32 and would wrap to 0.
  EXPECT_EQ(Parse({"-factor", "4294967303"}).info.split_factor, INT32_MAX);
  EXPECT_EQ(Parse({"-maxblock", "-4294967296"}).info.blockmap_limit, INT32_MIN);
}

TEST(ParseOptions, Errors) {
  struct Case {
    std::vector<const char *> args;
    const char *text;
  };
  // An option is matched by its whole name after one or two dashes are dropped. So "-" and "--"
  // leave an empty name, "---warn" leaves "-warn", and "-outfile" is not taken for -o. The error
  // quotes the argument as typed, with its dashes and letter case.
  const Case cases[] = {
      {{"-factor"}, "Missing factor value"},
      {{"in.wad", "-maxblock"}, "Missing maxblock value"},
      {{"-o"}, "Missing filename for the -o option"},
      {{"in.wad", "-maps"}, "Missing level names for the -maps option"},
      {{"a.wad", "b.wad"}, "Too many filenames.  Use the -o option"},
      {{"-"}, "Unknown option: -"},
      {{"--"}, "Unknown option: --"},
      {{"in.wad", "-help"}, "Unknown option: -help"},
      {{"-Help"}, "Unknown option: -Help"},
      {{"---warn"}, "Unknown option: ---warn"},
      {{"-outfile", "x"}, "Unknown option: -outfile"},
      // Arguments after the failing one are not looked at.
      {{"-bogus", "-factor"}, "Unknown option: -bogus"},
  };
  for (const Case &c : cases) {
    Parsed p = Parse(c.args);
    EXPECT_EQ(p.result, BuildArgsRejected) << c.text;
    EXPECT_EQ(p.comms.error_text, c.text);
  }
}

TEST(ParseOptions, LongUnknownOptionIsReportedWhole) {
  // Long enough that formatting into a small fixed buffer would cut the message short.
  std::string arg = "-" + std::string(3000, 'z');
  Parsed p = Parse({arg.c_str()});
  EXPECT_EQ(p.comms.error_text, "Unknown option: " + arg);
}

TEST(ParseOptions, ClearsAnOldErrorText) {
  BuildInfo info = DefaultBuildInfo;
  BuildComms comms;
  // Calls ParseOptions directly, since Parse makes a new BuildComms and could not show an old text
  // being cleared.
  comms.error_text = "old";
  const char *args[] = {"x.wad"};
  EXPECT_EQ(ParseOptions(info, comms, args, 1), BuildSucceeded);
  EXPECT_EQ(comms.error_text, "");
}

TEST(ValidateSettings, NamesTheOutputFile) {
  struct Case {
    std::vector<const char *> args;
    const char *output;
    int write_gwa, derived, same_file, load_everything;
  };
  // An empty output path, whether left out or given as "", is derived from the input and forces
  // GWA mode. The input and output names are compared without letter case: MAPS.GWA derives
  // MAPS.gwa, which counts as the same file and so turns on load_everything. A given name sets
  // write_gwa only if HasExtension accepts it, which ".gwa" and "xgwa" fail.
  const Case cases[] = {
      {{"MAPS.WAD"}, "MAPS.gwa", 1, 1, 0, 0},
      {{"MAPS"}, "MAPS.gwa", 1, 1, 0, 0},
      {{"MAPS.GWA"}, "MAPS.gwa", 1, 1, 1, 1},
      {{"dir.v2/MAPS"}, "dir.v2/MAPS.gwa", 1, 1, 0, 0},  // a folder's dot is no extension
      {{"in.wad", "-o", "OUT.GWA"}, "OUT.GWA", 1, 0, 0, 0},
      {{"in.wad", "-o", ".gwa"}, ".gwa", 0, 0, 0, 0},
      {{"in.wad", "-o", "xgwa"}, "xgwa", 0, 0, 0, 0},
      {{"in.wad", "-o", "out.wad"}, "out.wad", 0, 0, 0, 0},
      {{"in.wad", "-o", "IN.WAD"}, "IN.WAD", 0, 0, 1, 1},
      {{"in.wad", "-o", ""}, "in.gwa", 1, 1, 0, 0},
  };
  for (const Case &c : cases) {
    Parsed p = ParseAndValidate(c.args);
    SCOPED_TRACE(c.output);
    ASSERT_EQ(p.result, BuildSucceeded) << p.comms.error_text;
    EXPECT_EQ(p.info.output_path, c.output);
    EXPECT_EQ(p.info.write_gwa, c.write_gwa);
    EXPECT_EQ(p.info.output_name_derived, c.derived);
    EXPECT_EQ(p.info.same_file, c.same_file);
    EXPECT_EQ(p.info.load_everything, c.load_everything);
  }
}

TEST(ValidateSettings, ReportsTheFirstFailingCheckAndResetsItsSetting) {
  struct Case {
    std::vector<const char *> args;
    int result;
    const char *text;
  };
  // Where a row breaks two rules, the text shows which check runs first: the -noprune conflict
  // before the factor, and -nogl before -forcenormal. Rows without -o derive a .gwa output, which
  // is why -forcenormal alone already conflicts; the rows with "-o b.wad" avoid that. The limits
  // are tried on both sides: 999 and 64001 fail for maxblock while 1000 and 64000 pass, and 257 is
  // one above MAX_THREADS.
  const Case cases[] = {
      {{}, BuildArgsRejected, "Missing input filename !"},
      {{"-warn"}, BuildArgsRejected, "Missing input filename !"},
      {{"", "-o", "x.wad"}, BuildArgsRejected, "Missing input filename !"},
      {{"a.wad", "-noprune", "-packsides", "-factor", "0"}, BuildArgsCorrected,
       "-noprune and -packsides cannot be used together"},
      {{"a.wad", "-forcegwa", "-forcenormal", "-nogl"}, BuildArgsCorrected,
       "-nogl with GWA file: nothing to do !"},
      {{"a.wad", "-forcenormal"}, BuildArgsCorrected,
       "-forcenormal used, but GWA files don't have normal nodes"},
      {{"a.wad", "-o", "b.wad", "-forcenormal", "-nonormal"}, BuildArgsCorrected,
       "-forcenormal and -nonormal cannot be used together"},
      {{"a.wad", "-factor", "abc"}, BuildArgsCorrected, "Bad factor value !"},
      {{"a.wad", "-factor", "-3"}, BuildArgsCorrected, "Bad factor value !"},
      {{"a.wad", "-maxblock", "999"}, BuildArgsCorrected, "Bad blocklimit value !"},
      {{"a.wad", "-maxblock", "64001"}, BuildArgsCorrected, "Bad blocklimit value !"},
      {{"a.wad", "-threads", "-1"}, BuildArgsCorrected, "Bad threads value !"},
      {{"a.wad", "-threads", "257"}, BuildArgsCorrected, "Bad threads value !"},
      {{"a.wad", "-o", "b.wad", "-fullreject", "-noreject"}, BuildArgsRejected,
       "-fullreject and -noreject cannot be used together"},
      {{"a.wad", "-o", "b.wad", "-fullreject"}, BuildSucceeded, ""},
      {{"a.wad", "-maxblock", "1000"}, BuildSucceeded, ""},
      {{"a.wad", "-maxblock", "64000"}, BuildSucceeded, ""},
      // Both skips pass here; the build itself refuses them.
      {{"a.wad", "-o", "b.wad", "-nonormal", "-nogl"}, BuildSucceeded, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    Parsed p = ParseAndValidate(c.args);
    EXPECT_EQ(p.result, c.result);
    EXPECT_EQ(p.comms.error_text, c.text);
  }
}

TEST(ValidateSettings, CorrectedSettingsAreUsableOnASecondCall) {
  // Four settings are wrong here, and each call to ValidateSettings repairs one and returns. A
  // caller therefore has to repeat the call while it gets BuildArgsCorrected: four corrections, in
  // the order of the checks, and the fifth call succeeds.
  Parsed p = Parse({"a.wad", "-noprune", "-packsides", "-factor", "0", "-maxblock", "5",
                    "-forcegwa", "-nogl"});
  ASSERT_EQ(p.result, BuildSucceeded);
  EXPECT_EQ(ValidateSettings(p.info, p.comms), BuildArgsCorrected);
  EXPECT_EQ(p.info.merge_sidedefs, 0);
  EXPECT_EQ(p.info.split_factor, 0);  // untouched until its own check runs
  EXPECT_EQ(ValidateSettings(p.info, p.comms), BuildArgsCorrected);
  EXPECT_EQ(p.comms.error_text, "-nogl with GWA file: nothing to do !");
  EXPECT_EQ(p.info.skip_gl_nodes, 0);
  EXPECT_EQ(ValidateSettings(p.info, p.comms), BuildArgsCorrected);
  // The third call gets past both repaired conflicts and replaces the factor 0 with 7.
  EXPECT_EQ(p.info.split_factor, 7);
  EXPECT_EQ(ValidateSettings(p.info, p.comms), BuildArgsCorrected);
  EXPECT_EQ(p.comms.error_text, "Bad blocklimit value !");
  EXPECT_EQ(p.info.blockmap_limit, 44000);
  // Nothing is left to correct, and the text of the previous correction is gone as well.
  EXPECT_EQ(ValidateSettings(p.info, p.comms), BuildSucceeded);
  EXPECT_EQ(p.comms.error_text, "");
}

TEST(FileNames, HasExtension) {
  struct Case {
    const char *name;
    bool expected;
  };
  // The dot may not be the first character of the whole string, folders included: ".gwa" fails
  // with its dot at 0, while "dir/.gwa" passes with its dot at 4. "gwa" is too short to hold a dot
  // as well.
  const Case cases[] = {
      {"a.gwa", true},  {"A.GwA", true},    {"dir/.gwa", true}, {".gwa", false},
      {"xgwa", false},  {"gwa", false},     {"a.gwax", false},  {"a.wad", false},
      {"", false},      {"a..gwa", true},
  };
  for (const Case &c : cases) EXPECT_EQ(HasExtension(c.name, "gwa"), c.expected) << c.name;
}

TEST(FileNames, SwapExtension) {
  EXPECT_EQ(SwapExtension("maps.wad", "gwa"), "maps.gwa");
  EXPECT_EQ(SwapExtension("maps", "gwa"), "maps.gwa");
  // The name is cut just after its last dot, so a trailing dot is reused and not doubled.
  EXPECT_EQ(SwapExtension("maps.", "gwa"), "maps.gwa");
  EXPECT_EQ(SwapExtension("a.b.c", "gwa"), "a.b.gwa");
  // The last dot, at 4, comes before the slash at 6, so it belongs to the folder and the extension
  // is appended. In the next case the last dot follows the slash, and .wad is replaced.
  EXPECT_EQ(SwapExtension("maps.d/MAP01", "gwa"), "maps.d/MAP01.gwa");
  EXPECT_EQ(SwapExtension("maps.d/MAP01.wad", "gwa"), "maps.d/MAP01.gwa");
  std::string long_name(2000, 'n');
  EXPECT_EQ(SwapExtension(long_name + ".wad", "gwa"), long_name + ".gwa");
}
