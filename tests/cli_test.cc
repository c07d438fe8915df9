// Runs the built program as a subprocess and checks what it writes where,
// and its exit code.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "build/tarvik.h"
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

// A fresh folder under /tmp, removed with everything in it at the end.
struct TempFolder {
  TempFolder() {
    char name[] = "/tmp/tarvik_cli_XXXXXX";
    path = mkdtemp(name) ? name : "";
  }
  ~TempFolder() {
    if (!path.empty()) std::filesystem::remove_all(path);
  }
  std::string path;
};

// Runs tarvik with `folder` as its working folder.
Outcome RunTarvik(const std::vector<std::string> &args, const TempFolder &folder = TempFolder()) {
  std::string command = "cd ";
  command += Quote(folder.path);
  command += " && ";
  command += Quote(TARVIK_BINARY);
  for (const auto &arg : args) {
    command += ' ';
    command += Quote(arg);
  }
  command += " >out.txt 2>err.txt";
  int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(folder.path + "/out.txt"),
          ReadFile(folder.path + "/err.txt")};
}

void Put(std::string &out, int value, int bytes) {
  for (int i = 0; i < bytes; i++) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}
void PutName(std::string &out, const char *name) {
  out += std::string(name).append(8, '\0').substr(0, 8);
}

// A PWAD holding MAP01: one square sector, no nodes.
void WriteSquareRoom(const std::string &path) {
  std::string vertexes, linedefs, sidedefs, sectors;
  // Clockwise, so the right side of every line faces into the room.
  for (int coordinate : {0, 0, 0, 256, 256, 256, 256, 0}) Put(vertexes, coordinate, 2);
  for (int i = 0; i < 4; i++) {
    for (int field : {i, (i + 1) % 4, 1, 0, 0, i, -1}) Put(linedefs, field, 2);
    Put(sidedefs, 0, 2), Put(sidedefs, 0, 2);
    PutName(sidedefs, "-"), PutName(sidedefs, "-"), PutName(sidedefs, "WALL");
    Put(sidedefs, 0, 2);
  }
  Put(sectors, 0, 2), Put(sectors, 128, 2);
  PutName(sectors, "FLOOR"), PutName(sectors, "CEIL");
  Put(sectors, 160, 2), Put(sectors, 0, 2), Put(sectors, 0, 2);

  const std::pair<const char *, std::string> lumps[] = {
      {"MAP01", ""},         {"THINGS", ""},          {"LINEDEFS", linedefs},
      {"SIDEDEFS", sidedefs}, {"VERTEXES", vertexes}, {"SECTORS", sectors}};
  std::string data, directory;
  int offset = 12;
  for (const auto &[name, bytes] : lumps) {
    Put(directory, offset, 4), Put(directory, static_cast<int>(bytes.size()), 4);
    PutName(directory, name);
    data += bytes;
    offset += static_cast<int>(bytes.size());
  }
  std::string wad = "PWAD";
  Put(wad, 6, 4), Put(wad, offset, 4);
  std::ofstream(path, std::ios::binary) << wad << data << directory;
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

// The first nineteen lines are the classic ones; the big-level, thread and
// line-of-sight options follow them.
TEST(Cli, HelpTextKeepsItsNineteenLinesAndAddsTheNewOptions) {
  std::vector<std::string> lines;
  std::istringstream in(help_text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 30u);
  EXPECT_EQ(lines[0], "Usage: tarvik [options] input.wad [ -o output.wad ]");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "General Options:");
  EXPECT_EQ(lines[9], "");
  EXPECT_EQ(lines[10], "Rarely Useful:");
  EXPECT_EQ(lines[18], "  -maxblock <nnn>  Sets the BLOCKMAP truncation limit");
  EXPECT_EQ(lines[20], "Big Levels:");
  EXPECT_EQ(lines[21].substr(0, 8), "  -xnod ");
  EXPECT_EQ(lines[22].substr(0, 12), "  -compress ");
  EXPECT_EQ(lines[23].substr(0, 6), "  -v5 ");
  EXPECT_EQ(lines[25], "Threads:");
  EXPECT_EQ(lines[26].substr(0, 17), "  -threads <nnn> ");
  EXPECT_EQ(lines[28], "Line of Sight:");
  EXPECT_EQ(lines[29].substr(0, 14), "  -fullreject ");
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
      {{"a.wad", "-o", "b.wad", "-fullreject", "-noreject"},
       "Error: -fullreject and -noreject cannot be used together\n"},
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
  TempFolder folder;
  Outcome run = RunTarvik({"missing.wad", "-o", "out.wad"}, folder);
  EXPECT_EQ(run.exit_code, 5);
  EXPECT_EQ(run.err.rfind("Error: ", 0), 0u) << run.err;
  EXPECT_EQ(run.out.find("Total serious warnings"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder.path + "/out.wad"));
}

// Redirecting standard output to a file keeps the progress on the screen.
TEST(Cli, MessagesGoToStandardOutputAndProgressToTheErrorStream) {
  for (bool hidden : {false, true}) {
    TempFolder folder;
    WriteSquareRoom(folder.path + "/room.wad");
    std::vector<std::string> args = {"room.wad", "-o", "built.wad"};
    if (hidden) args.push_back("-noprog");
    Outcome run = RunTarvik(args, folder);
    SCOPED_TRACE(hidden ? "-noprog" : "with progress");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("Total serious warnings: 0\n"), std::string::npos) << run.out;
    EXPECT_TRUE(std::filesystem::exists(folder.path + "/built.wad"));
    if (hidden) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_NE(run.err.find("--100%--\b\b\b\b\b\b\b\b"), std::string::npos);
      EXPECT_EQ(run.err.find_first_not_of(" -%0123456789\b"), std::string::npos) << run.err;
    }
  }
}
