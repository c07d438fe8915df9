/*
 * Saves small WADs built in memory, reads the result back and checks names, bytes, order and
 * offsets, so the writer is judged by the file it leaves. The usual path is a fixture WAD written
 * to a temporary file, Load, sometimes BuildFakeLevel to give the level new lumps, Save, then
 * ReadWadFile on the output. Settings go into the shared host before Load, and messages, display
 * calls and error text are read from it afterwards. The failure tests also look at the folder,
 * because a save that fails must leave no temporary file there.
 */
#include "wad/wad_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/report.h"
#include "real_wads.h"
#include "test_host.h"
#include "wad/level_lumps.h"
#include "wad/wad_file.h"
#include "wad/wad_reader.h"
#include "wad_fixture.h"
#include "level/level.h"
#include "test_wad.h"

namespace {

namespace fs = std::filesystem;

// Gives each lump its name's characters plus its index as data, so two lumps of the same name
// still differ: THINGS at index 19 ends in byte 19, the one at 24 in byte 24. The index is cut to
// one byte, so this holds for up to 256 lumps.
std::vector<FixtureLump> Distinct(const std::vector<std::string> &names) {
  std::vector<FixtureLump> lumps;
  for (size_t i = 0; i < names.size(); i++) {
    Bytes data(names[i].begin(), names[i].end());
    data.push_back(static_cast<uint8_t>(i));
    lumps.push_back({names[i], data});
  }
  return lumps;
}

// A file that cannot be opened yields empty Bytes rather than a test failure.
Bytes ReadAll(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Demands a file without gaps: data from byte 12 in directory order, then the directory, then
// nothing. Lumps of 3 and 1 bytes must start at 12 and 15, with the directory at 16 and the file
// ending at 16 + 2 * 16 = 48. An empty lump must still carry the running offset as its start.
void ExpectSoundLayout(const WadImage &image) {
  int64_t data_end = 12;
  for (const auto &entry : image.entries) {
    EXPECT_EQ(entry.start, data_end) << entry.name;
    data_end += entry.length;
  }
  EXPECT_EQ(image.dir_start, data_end);
  EXPECT_EQ(image.file_size, data_end + 16 * int64_t{image.num_entries});
}

struct WadWriterTest : ::testing::Test {
  // Saves the loaded WAD with files limited to 1024 bytes: the writes
  // past the limit fail.
  int SaveWithin1024Bytes(const std::string &out) {
    rlimit saved;
    if (getrlimit(RLIMIT_FSIZE, &saved) != 0) {
      ADD_FAILURE() << "getrlimit";
      return -1;
    }
    rlimit small = saved;
    // Only the soft limit is lowered; the hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 1024;
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with
    // EFBIG, which the writer can report. It has to be ignored before the limit drops and restored
    // only after the limit is lifted.
    auto old_handler = signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) ADD_FAILURE() << "setrlimit";
    const int result = wad.Save(out.c_str());
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, old_handler);
    return result;
  }

  // The order matters: wad is built from host, and since members are destroyed in reverse, host
  // outlives it.
  TestHost host;
  TempFolder folder;
  TestWad wad{host};
};

TEST_F(WadWriterTest, WritesTheDirectoryAsRead) {
  // The level lumps already stand in table order, so SortByNames changes nothing and the expected
  // output is this list with some entries left out.
  const std::vector<std::string> input = {
      "PLAYPAL", "MAP01",   "THINGS",   "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",
      "SSECTORS", "NODES",  "SECTORS",  "REJECT",   "BLOCKMAP", "GL_MAP01", "GL_VERT",
      "GL_SEGS", "GL_SSECT", "GL_NODES", "GL_PVS",  "MAP02",    "THINGS",   "LINEDEFS",
      "SIDEDEFS", "VERTEXES", "SECTORS", "THINGS",  "ENDOOM"};
  std::vector<FixtureLump> lumps = Distinct(input);
  std::string in = WriteTempWad(lumps);
  for (int load_everything : {0, 1}) {
    SCOPED_TRACE(load_everything);
    host.info.load_everything = load_everything;
    std::string out = folder.File("out" + std::to_string(load_everything) + ".wad");
    ASSERT_EQ(wad.Load(in.c_str()), 0);
    ASSERT_EQ(wad.Save(out.c_str()), 0);
    wad.Release();

    WadImage image = ReadWadFile(out);
    EXPECT_EQ(image.magic, "PWAD");
    ExpectSoundLayout(image);
    // The old GL entries and the second THINGS of MAP02 are gone.
    std::vector<size_t> kept = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,
                                18, 19, 20, 21, 22, 23, 25};
    ASSERT_EQ(image.entries.size(), kept.size());
    for (size_t i = 0; i < kept.size(); i++) {
      EXPECT_EQ(image.entries[i].name, lumps[kept[i]].name);
      // The data tells which of MAP02's two THINGS survived: index 19, the first one, not 24.
      EXPECT_EQ(image.entries[i].data, lumps[kept[i]].data) << image.entries[i].name;
    }
  }
  EXPECT_EQ(host.report.serious_warnings(), 2);  // the duplicate THINGS, once per load
}

TEST_F(WadWriterTest, ShowsTheWritingDisplay) {
  std::string in = WriteTempWad(Distinct({"A", "B"}));
  std::string out = folder.File("out.wad");
  ASSERT_EQ(wad.Load(in.c_str()), 0);
  // Drops what loading has shown, so that only the calls made by Save are compared.
  host.display.clear();
  ASSERT_EQ(wad.Save(out.c_str()), 0);
  // Being the last message also means that no warning followed it.
  EXPECT_EQ(host.messages.back(), "\nSaving WAD as " + out + "\n");
  // The limit of 2 is the entry count from PlanOutputLayout, which therefore has to run before the
  // display begins. EmitLump counts up before it reports, giving 1 and 2 for the two lumps.
  EXPECT_EQ(host.display,
            (std::vector<std::string>{"begin 2", "title Tarvik Writing Wad", "text 1 Writing: " + out,
                                      "limit 1 2", "value 1 0", "value 1 1", "value 1 2", "end"}));
}

// MAP01 as a build leaves it: every normal lump replaced or added in some
// order, and the GL lumps made in reverse.
void BuildFakeLevel(TestWad &wad) {
  TestLevel *map01 = wad.NextLevel();
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_TRUE(map01);
  LevelLumps &lumps = *map01->lumps;
  // THINGS is not in this list, so it keeps what was loaded. The others get the first three
  // characters of their name, as in N, O, D for NODES.
  for (const char *name : {"BLOCKMAP", "REJECT", "SEGS", "SSECTORS", "NODES", "VERTEXES",
                           "SECTORS", "SIDEDEFS", "LINEDEFS"})
    AddToLump(lumps.NewLevelLump(name), name, 3);
  for (const char *name : {"GL_PVS", "GL_NODES", "GL_SSECT", "GL_SEGS", "GL_VERT"}) {
    Lump *lump = lumps.NewGLLump(name);
    // Four characters reach one past the shared GL_ prefix. GL_PVS stays empty to show that a lump
    // without data still gets its directory entry.
    if (std::string(name) != "GL_PVS") AddToLump(lump, name, 4);
  }
  // The input must hold exactly one level.
  ASSERT_FALSE(wad.NextLevel());
}

TEST_F(WadWriterTest, PutsLevelLumpsInTableOrder) {
  std::vector<FixtureLump> input = SquareRoom("MAP01");
  input.push_back({"DEMO1", {1, 2}});
  std::string in = WriteTempWad(input);
  std::string out = folder.File("out.wad");
  ASSERT_EQ(wad.Load(in.c_str()), 0);
  BuildFakeLevel(wad);
  ASSERT_EQ(wad.Save(out.c_str()), 0);
  WadImage image = ReadWadFile(out);
  ExpectSoundLayout(image);
  // DEMO1 follows the level in the input and must stay behind both the level's lumps and the GL
  // lumps added to it.
  EXPECT_EQ(EntryNames(image),
            (std::vector<std::string>{"MAP01", "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES",
                                      "SEGS", "SSECTORS", "NODES", "SECTORS", "REJECT",
                                      "BLOCKMAP", "GL_MAP01", "GL_VERT", "GL_SEGS", "GL_SSECT",
                                      "GL_NODES", "GL_PVS", "DEMO1"}));
  EXPECT_EQ(FindEntry(image, "GL_PVS")->length, 0);
  EXPECT_EQ(FindEntry(image, "NODES")->data, (Bytes{'N', 'O', 'D'}));
  EXPECT_EQ(FindEntry(image, "THINGS")->length, 0);
  EXPECT_EQ(FindEntry(image, "DEMO1")->data, (Bytes{1, 2}));
}

TEST_F(WadWriterTest, GWAHoldsOnlyTheGLLumpsAndKeepsTheKind) {
  for (bool iwad : {false, true}) {
    SCOPED_TRACE(iwad);
    host.info.write_gwa = 1;
    std::vector<FixtureLump> input = {{"PLAYPAL", {1}}};
    for (auto &lump : SquareRoom("MAP01")) input.push_back(lump);
    std::string in = WriteTempWad(input, iwad);
    std::string out = folder.File(iwad ? "i.gwa" : "p.gwa");
    ASSERT_EQ(wad.Load(in.c_str()), 0);
    BuildFakeLevel(wad);
    ASSERT_EQ(wad.Save(out.c_str()), 0);
    wad.Release();
    WadImage image = ReadWadFile(out);
    // The kind follows the input WAD, even though PLAYPAL and the normal level lumps are left out.
    EXPECT_EQ(image.magic, iwad ? "IWAD" : "PWAD");
    ExpectSoundLayout(image);
    EXPECT_EQ(EntryNames(image), (std::vector<std::string>{"GL_MAP01", "GL_VERT", "GL_SEGS",
                                                           "GL_SSECT", "GL_NODES", "GL_PVS"}));
    EXPECT_EQ(FindEntry(image, "GL_SEGS")->data, (Bytes{'G', 'L', '_', 'S'}));
  }
}

TEST_F(WadWriterTest, MovesADirectoryAtTheStartToTheEnd) {
  // The directory fills bytes 12 to 43 (two entries of 16), so FIRST's three bytes start at 44 and
  // SECOND's single byte at 47.
  Bytes file{'P', 'W', 'A', 'D'};
  Put32(file, 2);
  Put32(file, 12);
  Put32(file, 44);
  Put32(file, 3);
  PutName(file, "FIRST");
  Put32(file, 47);
  Put32(file, 1);
  PutName(file, "SECOND");
  file.insert(file.end(), {7, 8, 9, 6});
  std::string in = WriteTempFile(file);
  std::string out = folder.File("out.wad");
  ASSERT_EQ(wad.Load(in.c_str()), 0);
  ASSERT_EQ(wad.Save(out.c_str()), 0);
  WadImage image = ReadWadFile(out);
  ExpectSoundLayout(image);
  // 12 header bytes plus 3 and 1 bytes of data.
  EXPECT_EQ(image.dir_start, 16);
  EXPECT_EQ(FindEntry(image, "FIRST")->data, (Bytes{7, 8, 9}));
  EXPECT_EQ(FindEntry(image, "SECOND")->data, Bytes{6});
}

TEST_F(WadWriterTest, RewritesItsOwnInput) {
  std::vector<FixtureLump> input = Distinct({"PLAYPAL"});
  for (auto &lump : SquareRoom("MAP01")) input.push_back(lump);
  std::string path = folder.File("same.wad");
  std::filesystem::copy_file(WriteTempWad(input), path);
  host.info.load_everything = 1;  // as the settings checks make it for one file
  ASSERT_EQ(wad.Load(path.c_str()), 0);
  BuildFakeLevel(wad);
  // The output goes to a temporary file beside the input, which is replaced only by the final
  // rename.
  ASSERT_EQ(wad.Save(path.c_str()), 0);
  wad.Release();
  WadImage image = ReadWadFile(path);
  ExpectSoundLayout(image);
  // PLAYPAL, MAP01 with its 10 lumps, and GL_MAP01 with its 5: 1 + 11 + 6.
  EXPECT_EQ(image.entries.size(), 18u);
  EXPECT_EQ(image.entries[0].data, input[0].data);
  EXPECT_EQ(FindEntry(image, "VERTEXES")->data, (Bytes{'V', 'E', 'R'}));
  EXPECT_EQ(folder.Listing(), std::vector<std::string>{"same.wad"});
}

TEST_F(WadWriterTest, AnUnwritableFolderIsReported) {
  std::string in = WriteTempWad(Distinct({"A"}));
  ASSERT_EQ(wad.Load(in.c_str()), 0);
  std::string out = folder.File("missing/out.wad");
  EXPECT_EQ(wad.Save(out.c_str()), BuildWriteFailed);
  // Opening the temporary file fails with ENOENT. Only EEXIST makes OpenTempOutput try another
  // name, so it gives up at once and errno still holds the reason.
  EXPECT_EQ(host.comms.error_text, "Cannot open output WAD file: No such file or directory");
}

// A write that fails half way (here: the file size limit) makes the save
// fail, and the destination keeps what it held.
TEST_F(WadWriterTest, AFailedWriteLeavesTheDestinationAlone) {
  // Both lumps fit in one batch, ending at 100 and 5100 within it. After the 12 header bytes, 1012
  // more fit under the limit, so SMALL is written whole and BIG is cut.
  std::vector<FixtureLump> input = {{"SMALL", Bytes(100, 1)}, {"BIG", Bytes(5000, 2)}};
  std::string in = WriteTempWad(input);
  std::string out = folder.File("out.wad");
  std::filesystem::copy_file(WriteTempWad(Distinct({"OLD"})), out);
  Bytes before = ReadAll(out);
  ASSERT_EQ(wad.Load(in.c_str()), 0);

  const int result = SaveWithin1024Bytes(out);

  EXPECT_EQ(result, BuildWriteFailed);
  EXPECT_EQ(host.CountMessages("Warning: Trouble writing lump BIG\n"), 1);
  EXPECT_NE(host.comms.error_text.find("Trouble writing output WAD file " + out), std::string::npos)
      << host.comms.error_text;
  EXPECT_EQ(ReadAll(out), before);
  // The temporary file has been removed as well.
  EXPECT_EQ(folder.Listing(), std::vector<std::string>{"out.wad"});
}

// Lumps go out in batches: a write that stops part way is put down to the
// lump it stopped in and every lump after it, never to one written whole.
TEST_F(WadWriterTest, AWriteStoppedPartWayNamesTheLumpsItDidNotWrite) {
  // 12 header bytes, then SMALL to 112, MID to 612, LATE to 1212 (the limit,
  // 1024, falls inside it), AFTER to 1262.
  std::vector<FixtureLump> input = {{"SMALL", Bytes(100, 1)}, {"MID", Bytes(500, 2)},
                                    {"LATE", Bytes(600, 3)}, {"AFTER", Bytes(50, 4)}};
  std::string in = WriteTempWad(input);
  std::string out = folder.File("out.wad");
  ASSERT_EQ(wad.Load(in.c_str()), 0);

  // Within the batch the lumps end at 100, 600, 1200 and 1250, and the write stops after 1012
  // bytes. An end beyond that marks a lump as not written, which picks out LATE and AFTER.
  const int result = SaveWithin1024Bytes(out);

  EXPECT_EQ(result, BuildWriteFailed);
  for (const char *name : {"SMALL", "MID"})
    EXPECT_EQ(host.CountMessages(std::string("Trouble writing lump ") + name + "\n"), 0) << name;
  for (const char *name : {"LATE", "AFTER"})
    EXPECT_EQ(host.CountMessages(std::string("Warning: Trouble writing lump ") + name + "\n"), 1) << name;
  // NoteTrouble keeps only the first trouble, so the error names LATE although AFTER failed too.
  EXPECT_NE(host.comms.error_text.find("lump LATE: File too large"), std::string::npos)
      << host.comms.error_text;
  EXPECT_EQ(folder.Listing(), std::vector<std::string>{});
}

// The console host ends the process from report_fatal; a temporary output
// begun by then must not be left behind.
TEST_F(WadWriterTest, ExitDuringSaveRemovesTheTemporaryFile) {
  // In this style the child process runs the test again from its start up to EXPECT_EXIT, instead
  // of continuing from a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string in = WriteTempWad(Distinct({"A", "B", "C"}));
  std::string out = folder.File("out.wad");
  ASSERT_EQ(wad.Load(in.c_str()), 0);
  host.funcs.display_bar_value = [](void *, int, int count) {
    // The temporary file is opened before the progress display begins, so it exists by now.
    // std::exit does not unwind the stack: neither the Saver nor the fixture is destroyed, and the
    // removal has to happen in code that runs at exit.
    if (count == 2) std::exit(5);  // while the second lump is being written
  };
  EXPECT_EXIT(wad.Save(out.c_str()), ::testing::ExitedWithCode(5), "");
  EXPECT_TRUE(folder.Listing().empty());
}

// The real thing: a whole IWAD goes through reading and writing with every
// entry that is no level lump unchanged, and every level lump in table order.
TEST_F(WadWriterTest, RoundTripsARealIWAD) {
  REQUIRE_REAL_WAD(in, "freedoom2.wad");
  std::string out = folder.File("freedoom2.wad");
  ASSERT_EQ(wad.Load(in.c_str()), 0);
  ASSERT_EQ(wad.Save(out.c_str()), 0);
  wad.Release();
  EXPECT_EQ(host.report.serious_warnings(), 0);

  WadImage before = ReadWadFile(in);
  WadImage after = ReadWadFile(out);
  EXPECT_EQ(after.magic, "IWAD");
  ExpectSoundLayout(after);
  // Must stop the test on a mismatch, since the loop indexes both lists by the output's size.
  ASSERT_EQ(before.entries.size(), after.entries.size());
  int levels = 0;
  for (size_t i = 0; i < after.entries.size(); i++) {
    // Entries are compared by position, so a lump that moved fails here even if its data is
    // intact.
    EXPECT_EQ(after.entries[i].name, before.entries[i].name);
    EXPECT_EQ(after.entries[i].data, before.entries[i].data) << after.entries[i].name;
    if (after.entries[i].name == "THINGS") levels++;
  }
  EXPECT_EQ(levels, 32);
}

}  // namespace
