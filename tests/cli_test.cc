// Runs the built program as a subprocess and checks what it writes where,
// and its exit code.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <tarvik/tarvik.h>
#include "frontend/texts.h"
#include "wad_assembler.h"

namespace {

// What one run left behind. exit_code is the program's own code, or -1 when the shell did not end
// by a normal exit.
struct Outcome {
  int exit_code;
  std::string out;
  std::string err;
};

// Makes one shell word of any argument. Inside single quotes the shell leaves ?, * and % alone, so
// patterns such as map0?,Sky* reach the program unexpanded. A single quote closes the quoting, is
// added escaped and reopens it: it's becomes 'it'\''s'.
std::string Quote(const std::string &arg) {
  std::string quoted = "'";
  for (char c : arg) quoted += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A file that can't be opened gives an empty string, the same as an empty file, so a caller that
// must tell the two apart has to check for the file itself.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A fresh folder under /tmp, removed with everything in it at the end.
struct TempFolder {
  TempFolder() {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/tarvik_cli_XXXXXX";
    path = mkdtemp(name) ? name : "";
  }
  ~TempFolder() {
    // An empty path means that mkdtemp failed and there is no folder to remove.
    if (!path.empty()) std::filesystem::remove_all(path);
  }
  std::string path;
};

// Runs tarvik with `folder` as its working folder.
Outcome RunTarvik(const std::vector<std::string> &args, const TempFolder &folder = TempFolder()) {
  // The default folder is a temporary that lives until the caller's full expression ends, so
  // out.txt and err.txt still exist when they are read below.
  std::string command = "cd ";
  command += Quote(folder.path);
  command += " && ";
  command += Quote(TARVIK_BINARY);
  for (const auto &arg : args) {
    command += ' ';
    command += Quote(arg);
  }
  // The redirection takes effect after the cd, so both files land in the folder. Each run in the
  // same folder overwrites those of the run before.
  command += " >out.txt 2>err.txt";
  // std::system returns a wait status, not an exit code; the macros below unpack it. The shell
  // passes on the code of its last command, which is tarvik, or cd if that failed.
  int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(folder.path + "/out.txt"),
          ReadFile(folder.path + "/err.txt")};
}

// Appends the low bytes of value, lowest first, as WAD files store numbers. In two bytes 256
// becomes 00 01 and -1 becomes FF FF.
void Put(std::string &out, int value, int bytes) {
  for (int i = 0; i < bytes; i++) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}
// Names fill exactly eight bytes: adding eight zeros before the cut pads short ones, so "-" gets
// seven zeros, while longer ones lose their tail.
void PutName(std::string &out, const char *name) {
  out += std::string(name).append(8, '\0').substr(0, 8);
}

// A PWAD holding one square sector, no nodes, under each level name.
void WriteSquareRoom(const std::string &path,
                     const std::vector<std::string> &levels = {"MAP01"}) {
  // The coordinates below are x, y pairs for the corners (0,0), (0,256), (256,256) and (256,0),
  // numbered 0 to 3 in that order.
  std::string vertexes, linedefs, sidedefs, sectors;
  // Clockwise, so the right side of every line faces into the room.
  for (int coordinate : {0, 0, 0, 256, 256, 256, 256, 0}) Put(vertexes, coordinate, 2);
  for (int i = 0; i < 4; i++) {
    // Start, end, flags, special, tag, right sidedef and left sidedef: seven fields of two bytes
    // make a 14-byte record. The -1 says there is no left side.
    for (int field : {i, (i + 1) % 4, 1, 0, 0, i, -1}) Put(linedefs, field, 2);
    // A sidedef holds two offsets, the upper, lower and middle textures, and its sector. Only the
    // middle one is set, as a one-sided wall shows no other; "-" stands for no texture.
    Put(sidedefs, 0, 2), Put(sidedefs, 0, 2);
    PutName(sidedefs, "-"), PutName(sidedefs, "-"), PutName(sidedefs, "WALL");
    Put(sidedefs, 0, 2);
  }
  // Floor height 0 and ceiling height 128, then their textures, then light 160, special and tag.
  Put(sectors, 0, 2), Put(sectors, 128, 2);
  PutName(sectors, "FLOOR"), PutName(sectors, "CEIL");
  Put(sectors, 160, 2), Put(sectors, 0, 2), Put(sectors, 0, 2);

  auto bytes = [](const std::string &data) { return std::vector<uint8_t>(data.begin(), data.end()); };
  std::vector<WadLump> lumps;
  // Each level is an empty lump bearing its name followed by the same five lumps, so levels differ
  // in name alone.
  for (const std::string &level : levels)
    lumps.insert(lumps.end(), {{level, {}},
                               {"THINGS", {}},
                               {"LINEDEFS", bytes(linedefs)},
                               {"SIDEDEFS", bytes(sidedefs)},
                               {"VERTEXES", bytes(vertexes)},
                               {"SECTORS", bytes(sectors)}});
  // A failed ASSERT leaves only this helper; the calling test runs on.
  ASSERT_TRUE(WriteWad(path, lumps)) << path;
}

using Entries = std::vector<std::pair<std::string, std::string>>;

// Reads four bytes from the highest down, so the byte at `at` ends up lowest: 00 01 00 00 gives
// 256. An offset past the end throws from at().
int Get32(const std::string &bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; i--) value = value << 8 | static_cast<uint8_t>(bytes.at(at + i));
  return static_cast<int>(value);
}

// The entries of a WAD file: names and data, in directory order.
Entries ReadEntries(const std::string &path) {
  const std::string file = ReadFile(path);
  Entries entries;
  // The header takes 12 bytes, with the entry count at 4 and the directory's offset at 8. A
  // missing or shorter file yields no entries.
  if (file.size() < 12) return entries;
  const int count = Get32(file, 4), directory = Get32(file, 8);
  for (int i = 0; i < count; i++) {
    // A directory record is 16 bytes: data offset, data size and an eight-byte name. With the
    // directory at 100, record 2 starts at 132.
    const size_t at = static_cast<size_t>(directory) + 16 * static_cast<size_t>(i);
    std::string name = file.substr(at + 8, 8);
    // Cuts the zero padding off. A name of eight characters, such as GL_LEVEL, has no zero and
    // keeps its full length.
    name.resize(name.find('\0') == std::string::npos ? 8 : name.find('\0'));
    entries.emplace_back(name, file.substr(static_cast<size_t>(Get32(file, at)),
                                           static_cast<size_t>(Get32(file, at + 4))));
  }
  return entries;
}

// The entries from the one named `from` up to (not including) the next
// one whose name is in `ends`, or the end.
Entries Slice(const Entries &entries, const std::string &from,
              const std::vector<std::string> &ends) {
  Entries slice;
  bool inside = false;
  for (const auto &entry : entries) {
    // Tested before `inside` is set, so `from` may itself be in `ends`: with all four level names
    // as ends, a slice from E1M1 keeps its marker and stops at SKYMAP.
    if (inside && std::find(ends.begin(), ends.end(), entry.first) != ends.end()) break;
    inside = inside || entry.first == from;
    if (inside) slice.push_back(entry);
  }
  return slice;
}

std::vector<std::string> Names(const Entries &entries) {
  std::vector<std::string> names;
  for (const auto &entry : entries) names.push_back(entry.first);
  return names;
}

const std::string banner = "\n*** Tarvik Node Builder " TARVIK_VERSION " ***\n";

}  // namespace

TEST(Cli, NoArgumentsShowsBannerAndCredits) {
  Outcome run = RunTarvik({});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, std::string(banner_text) + credits_text);
  // With position 0, rfind can match only at the very start, so a result of 0 means that the
  // output begins with the banner.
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
  ASSERT_EQ(lines.size(), 33u);
  EXPECT_EQ(lines[0], "Usage: tarvik [options] input.wad [ -o output.wad ]");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "General Options:");
  EXPECT_EQ(lines[9], "");
  EXPECT_EQ(lines[10], "Rarely Useful:");
  EXPECT_EQ(lines[18], "  -maxblock <nnn>  Sets the BLOCKMAP truncation limit");
  EXPECT_EQ(lines[20], "Big Levels:");
  // From here only the option and its spacing are compared, so the descriptions may be reworded
  // freely.
  EXPECT_EQ(lines[21].substr(0, 8), "  -xnod ");
  EXPECT_EQ(lines[22].substr(0, 12), "  -compress ");
  EXPECT_EQ(lines[23].substr(0, 6), "  -v5 ");
  EXPECT_EQ(lines[25], "Threads:");
  EXPECT_EQ(lines[26].substr(0, 17), "  -threads <nnn> ");
  EXPECT_EQ(lines[28], "Level Selection:");
  EXPECT_EQ(lines[29].substr(0, 17), "  -maps <list>   ");
  EXPECT_EQ(lines[31], "Line of Sight:");
  EXPECT_EQ(lines[32].substr(0, 14), "  -fullreject ");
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
    // The whole text must match, so a % in an argument has to come out as typed: -x%n stays -x%n.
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

// Messages go to standard output; with the output redirected (a log, as
// here) no progress is drawn, with or without -noprog.
TEST(Cli, MessagesGoToStandardOutputAndNoProgressIntoALog) {
  for (bool hidden : {false, true}) {
    // A new folder for each round, so that a built.wad from the first can't satisfy the second.
    TempFolder folder;
    WriteSquareRoom(folder.path + "/room.wad");
    std::vector<std::string> args = {"room.wad", "-o", "built.wad"};
    if (hidden) args.push_back("-noprog");
    Outcome run = RunTarvik(args, folder);
    SCOPED_TRACE(hidden ? "-noprog" : "without -noprog");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("Total serious warnings: 0\n"), std::string::npos) << run.out;
    EXPECT_TRUE(std::filesystem::exists(folder.path + "/built.wad"));
    EXPECT_EQ(run.err, "");
  }
}

// Where the kernel lends huge pages on request, the program starts itself
// again asking for them: the restarted run must be the same run, banner
// once, every argument kept, the same bytes.
TEST(Cli, TheRestartForHugePagesChangesNothingARunShows) {
  Outcome runs[2];
  std::string built[2];
  for (int small_pages : {0, 1}) {
    TempFolder folder;
    WriteSquareRoom(folder.path + "/room.wad", {"MAP01", "MAP02"});
    // The child process inherits the variable. It is unset straight after the run, or later runs
    // in this process would get it too.
    if (small_pages) setenv("TARVIK_SMALL_PAGES", "1", 1);
    runs[small_pages] = RunTarvik({"-noprog", "-maps", "MAP02", "room.wad", "-o", "built.wad"}, folder);
    unsetenv("TARVIK_SMALL_PAGES");
    built[small_pages] = ReadFile(folder.path + "/built.wad");
  }
  EXPECT_EQ(runs[0].exit_code, 0) << runs[0].err;
  EXPECT_EQ(runs[0].out, runs[1].out);
  EXPECT_EQ(runs[0].err, runs[1].err);
  // Without this, two runs that wrote nothing would pass the comparison of bytes below.
  EXPECT_FALSE(built[0].empty());
  EXPECT_EQ(built[0], built[1]);
  EXPECT_EQ(runs[0].out.find("MAP01"), std::string::npos) << "only MAP02 is built";
}

// On a terminal (a pseudo-terminal made by script(1)) the percentage is drawn.
TEST(Cli, ProgressIsDrawnOnATerminal) {
  TempFolder folder;
  WriteSquareRoom(folder.path + "/room.wad");
  // script hands this string to a shell of its own, so the binary's path is quoted here and the
  // whole command once more below.
  std::string inner = Quote(TARVIK_BINARY) + " room.wad -o built.wad";
  std::string command = "cd " + Quote(folder.path) + " && script -qec " + Quote(inner) +
                        " /dev/null >tty.txt 2>&1";
  // With -e, script returns the exit code of the command it ran, so 0 also means that the build
  // succeeded.
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string tty = ReadFile(folder.path + "/tty.txt");
  // Eight characters followed by eight backspaces, which put the cursor back where the percentage
  // began.
  EXPECT_NE(tty.find("--100%--\b\b\b\b\b\b\b\b"), std::string::npos) << tty;
  EXPECT_NE(tty.find("Total serious warnings: 0"), std::string::npos) << tty;
}

// -maps: the levels it names are built, the others copied as they came; a
// name too long for GL_<name> gets GL_LEVEL.
TEST(Cli, MapsBuildsTheNamedLevelsAndCopiesTheRest) {
  const std::vector<std::string> levels = {"MAP01", "E1M1", "SKYMAP", "MAP02"};
  TempFolder folder;
  WriteSquareRoom(folder.path + "/rooms.wad", levels);
  Outcome run = RunTarvik({"-noprog", "-maps", "map0?,Sky*", "rooms.wad", "-o", "out.wad"}, folder);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const Entries in = ReadEntries(folder.path + "/rooms.wad");
  const Entries out = ReadEntries(folder.path + "/out.wad");
  // Entries are compared by name and data, in order, so a lump added to the unselected level would
  // fail this too.
  EXPECT_EQ(Slice(out, "E1M1", levels), Slice(in, "E1M1", levels));
  const std::vector<std::string> built = {"MAP01", "SKYMAP", "MAP02"};
  for (const std::string &level : built) {
    SCOPED_TRACE(level);
    EXPECT_NE(run.out.find("Building normal and GL nodes on " + level + "\n"), std::string::npos);
    const Entries slice = Slice(out, level, levels);
    // Lump names hold eight characters and GL_ takes three: GL_MAP01 just fits, while SKYMAP would
    // need nine.
    const std::string marker = level.size() > 5 ? "GL_LEVEL" : "GL_" + level;
    const auto names = Names(slice);
    ASSERT_NE(std::find(names.begin(), names.end(), marker), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "NODES"), names.end());
  }
  EXPECT_EQ(run.out.find("E1M1"), std::string::npos);
  const Entries skymap = Slice(out, "SKYMAP", levels);
  auto gl_level = std::find_if(skymap.begin(), skymap.end(),
                               [](const auto &entry) { return entry.first == "GL_LEVEL"; });
  ASSERT_NE(gl_level, skymap.end());
  EXPECT_EQ(gl_level->second, "LEVEL=SKYMAP\n");

  // The levels left out stay out of a GWA file.
  run = RunTarvik({"-noprog", "-maps", "MAP01", "rooms.wad", "-o", "out.gwa"}, folder);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(Names(ReadEntries(folder.path + "/out.gwa")),
            (std::vector<std::string>{"GL_MAP01", "GL_VERT", "GL_SEGS", "GL_SSECT", "GL_NODES",
                                      "GL_PVS"}));

  // A pattern that picks no level stops the run before anything is written.
  run = RunTarvik({"-noprog", "-maps", "MAP01,E2*", "rooms.wad", "-o", "none.wad"}, folder);
  EXPECT_EQ(run.exit_code, 5);
  // MAP01 does match a level, so one pattern without a match is enough to stop the run.
  EXPECT_EQ(run.err, "Error: No level matches E2*\n");
  EXPECT_FALSE(std::filesystem::exists(folder.path + "/none.wad"));
}
