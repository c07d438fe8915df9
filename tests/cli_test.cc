// Runs the built program as a subprocess and checks what it writes where,
// and its exit code.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/tarvik.h"
#include "frontend/texts.h"

namespace {

struct Outcome {
  int exit_code;
  std::string out;
  std::string err;
};

std::string Quote(const std::string &arg) {
  std::string quoted = "'";
  for (char c : arg) quoted += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs tarvik in a fresh temporary folder, which is also its working folder.
Outcome RunTarvik(const std::vector<std::string> &args, std::string *folder = nullptr) {
  char dir_template[] = "/tmp/tarvik_cli_XXXXXX";
  std::string dir = mkdtemp(dir_template);
  std::string command = "cd " + Quote(dir) + " && " + Quote(TARVIK_BINARY);
  for (const auto &arg : args) command += " " + Quote(arg);
  command += " >out.txt 2>err.txt";
  int status = std::system(command.c_str());
  Outcome run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir + "/out.txt"),
          ReadFile(dir + "/err.txt")};
  if (folder) *folder = dir;
  return run;
}

const std::string banner = "\n*** Tarvik Node Builder " TARVIK_VERSION " ***\n";

}  // namespace

TEST(Cli, NoArgumentsShowsBannerAndCredits) {
  Outcome run = RunTarvik({});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, std::string(banner_text) + credits_text);
  EXPECT_EQ(run.out.rfind(banner, 0), 0u) << run.out;
  const std::string usage =
      "\n\nUsage: tarvik [options] input.wad [ -o output.wad ]\n\n"
      "For a list of the available options, type: tarvik -help\n";
  EXPECT_EQ(run.out.substr(run.out.size() - usage.size()), usage);
  EXPECT_EQ(run.err, "");
}

TEST(Cli, HelpRequestsShowTheHelpText) {
  for (const char *request : {"-help", "/?", "--HELP"}) {
    Outcome run = RunTarvik({request, "ignored.wad"});
    EXPECT_EQ(run.exit_code, 1) << request;
    EXPECT_EQ(run.out, std::string(banner_text) + help_text) << request;
    EXPECT_EQ(run.err, "") << request;
  }
}

TEST(Cli, HelpTextHasItsNineteenLines) {
  std::vector<std::string> lines;
  std::istringstream in(help_text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(lines[0], "Usage: tarvik [options] input.wad [ -o output.wad ]");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "General Options:");
  EXPECT_EQ(lines[9], "");
  EXPECT_EQ(lines[10], "Rarely Useful:");
  EXPECT_EQ(lines[18], "  -maxblock <nnn>  Sets the BLOCKMAP truncation limit");
  EXPECT_EQ(std::string(help_text).find("hexen"), std::string::npos);
}

TEST(Cli, ErrorsGoToTheErrorStreamWithCodeFive) {
  const struct {
    std::vector<std::string> args;
    const char *err;
  } cases[] = {
      {{"-Help"}, "Error: Unknown option: -Help\n"},
      {{"-warn"}, "Error: Missing input filename !\n"},
      {{"a.wad", "b.wad"}, "Error: Too many filenames.  Use the -o option\n"},
      {{"a.wad", "-factor"}, "Error: Missing factor value\n"},
      // A corrected setting still stops the console program.
      {{"a.wad", "-forcegwa", "-nogl"}, "Error: -nogl with GWA file: nothing to do !\n"},
      {{"a.wad", "-maxblock", "999"}, "Error: Bad blocklimit value !\n"},
      {{"%s%n.wad", "-x%n"}, "Error: Unknown option: -x%n\n"},
  };
  for (const auto &c : cases) {
    Outcome run = RunTarvik(c.args);
    EXPECT_EQ(run.exit_code, 5) << c.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, banner_text) << c.err;
  }
}

TEST(Cli, FailedBuildEndsWithCodeFiveAndWritesNothing) {
  std::string dir;
  Outcome run = RunTarvik({"missing.wad", "-o", "out.wad"}, &dir);
  EXPECT_EQ(run.exit_code, 5);
  EXPECT_NE(run.err, "");
  EXPECT_EQ(run.out.find("Total serious warnings"), std::string::npos);
  EXPECT_FALSE(std::ifstream(dir + "/out.wad").good());
}
