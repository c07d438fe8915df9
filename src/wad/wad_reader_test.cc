/*
 * Writes small WADs to temporary files, loads them through TestWad and checks the directory,
 * flags, warnings and display calls that result. The lumps built by name carry that name in their
 * data, so a test can tell which entry was kept. Sound levels come first, then the choice of
 * levels and the old GL lumps, and last raw files with broken headers, directories or lump
 * extents. Tests set options in host.info before they load, and those that load in a loop clear
 * the recorded messages before counting them.
 */
#include "wad/wad_reader.h"

#include <gtest/gtest.h>

#include "base/report.h"
#include "test_host.h"
#include "wad/level_lumps.h"
#include "wad/wad_file.h"
#include "wad_fixture.h"
#include "level/level.h"
#include "test_wad.h"

namespace {

// Lump data that tells the lumps apart: the name, then the index.
FixtureLump Named(const std::string &name, int index) {
  Bytes data(name.begin(), name.end());
  // The index tells lumps of one name apart: the THINGS at 2, 19 and 24 of kTwentySix differ only
  // in this byte. It is one byte, so indexes from 256 on would repeat.
  data.push_back(static_cast<uint8_t>(index));
  return {name, data};
}

std::vector<FixtureLump> NamedLumps(const std::vector<std::string> &names) {
  std::vector<FixtureLump> lumps;
  for (size_t i = 0; i < names.size(); i++) lumps.push_back(Named(names[i], static_cast<int>(i)));
  return lumps;
}

// Positions matter here: 1 to 11 are MAP01 and its ten lumps, 12 to 17 its old GL marker and GL
// lumps, 18 to 23 MAP02 and its five lumps, and 24 a second THINGS for MAP02. A later test slices
// this list at 1 and 18 and inserts before the last entry.
const std::vector<std::string> kTwentySix = {
    "PLAYPAL", "MAP01",   "THINGS",   "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",
    "SSECTORS", "NODES",  "SECTORS",  "REJECT",   "BLOCKMAP", "GL_MAP01", "GL_VERT",
    "GL_SEGS", "GL_SSECT", "GL_NODES", "GL_PVS",  "MAP02",    "THINGS",   "LINEDEFS",
    "SIDEDEFS", "VERTEXES", "SECTORS", "THINGS",  "ENDOOM"};

std::vector<std::string> TopLevelNames(const WadFile &wad) {
  std::vector<std::string> names;
  for (const auto &entry : wad.directory) names.push_back(entry.name);
  return names;
}

std::vector<std::string> LumpNames(const LumpList &list) {
  std::vector<std::string> names;
  for (const auto &lump : list) names.push_back(lump.name);
  return names;
}

// Gives the number in the first "limit 1 N" call as text, or an empty string when there was none;
// 8 is the length of the prefix.
std::string DisplayLimit(const TestHost &host) {
  for (const auto &call : host.display)
    if (call.rfind("limit 1 ", 0) == 0) return call.substr(8);
  return "";
}

// The host is declared first because input is built from it; members are destroyed in reverse
// order, so it also outlives input.
struct WadReaderTest : ::testing::Test {
  TestHost host;
  TestWad input{host};
};

TEST_F(WadReaderTest, GathersLevelsAndDropsOldGLEntries) {
  for (int load_everything : {0, 1}) {
    SCOPED_TRACE(load_everything);
    host.messages.clear();
    host.display.clear();
    // Both passes share one host, so the count is reset for the single warning expected below to
    // be this pass's own.
    host.report.ResetCounts();
    host.info.load_everything = load_everything;
    std::string path = WriteTempWad(NamedLumps(kTwentySix));
    ASSERT_EQ(input.Load(path.c_str()), 0);

    const WadFile &wad = input.wad;
    EXPECT_EQ(TopLevelNames(input.wad), (std::vector<std::string>{"PLAYPAL", "MAP01", "MAP02", "ENDOOM"}));
    // Of 26 entries, the six GL ones and the duplicate THINGS are dropped. The 19 left are 4 at
    // the top level, 10 in MAP01 and 5 in MAP02.
    EXPECT_EQ(wad.num_entries, 19);
    EXPECT_EQ(LevelCount(input.wad), 2);
    EXPECT_EQ(wad.current_level, nullptr);
    EXPECT_EQ(host.report.serious_warnings(), 1);
    EXPECT_EQ(host.CountMessages("Duplicate entry `THINGS' ignored in MAP02\n"), 1);
    EXPECT_EQ(host.CountMessages("consistency"), 0);
    // The bar's limit counts lumps to be loaded, not entries: the 15 level lumps, plus the 4
    // top-level entries when everything is loaded.
    EXPECT_EQ(DisplayLimit(host), load_everything ? "19" : "15");

    for (const auto &entry : wad.directory) {
      SCOPED_TRACE(entry.name);
      // A top-level entry is either left for a later copy or loaded at once, never both.
      // LoadOnRead is cleared after the load, so it must be gone in both passes.
      EXPECT_EQ((entry.flags & CopyFromInput) != 0, !load_everything);
      EXPECT_EQ(entry.data.empty(), !load_everything);
      EXPECT_EQ(entry.flags & LoadOnRead, 0);
    }
    const Lump &map01 = *std::next(wad.directory.begin());
    const Lump &map02 = *std::next(wad.directory.begin(), 2);
    EXPECT_EQ(map01.level_lumps.size(), 10u);
    // Each lump went to the front of its level's list as it was read.
    EXPECT_EQ(LumpNames(map02.level_lumps),
              (std::vector<std::string>{"SECTORS", "VERTEXES", "SIDEDEFS", "LINEDEFS", "THINGS"}));
    // The first THINGS of MAP02 (index 19) is kept, its data loaded.
    for (const auto &lump : map02.level_lumps) {
      // Level lumps are loaded whatever the option says, so they never wait for a copy.
      EXPECT_EQ(lump.flags & (CopyFromInput | LoadOnRead), 0);
      if (lump.name == "THINGS") {
        EXPECT_EQ(lump.data, Named("THINGS", 19).data);
      }
    }
    input.Release();
  }
}

TEST_F(WadReaderTest, AnnouncesTheKindAndReadingDisplay) {
  std::string path = WriteTempWad(SquareRoom(), /*iwad=*/true);
  ASSERT_EQ(input.Load(path.c_str()), 0);
  EXPECT_EQ(input.wad.wad_kind, 0);
  EXPECT_EQ(host.messages[0], "Opened IWAD file : " + path + "\n");
  EXPECT_EQ(host.messages[1], "Reading 6 dir entries at 0xE6\n");
  // Five of the six entries are loaded, as the level marker is only copied later. LoadLump raises
  // its counter before it reports, so its values run from 1 to 5 and the 0 is the bar's start.
  EXPECT_EQ(host.display,
            (std::vector<std::string>{"begin 2", "title Tarvik Reading Wad", "text 1 Reading: " + path,
                                      "limit 1 5", "value 1 0", "value 1 1", "value 1 2",
                                      "value 1 3", "value 1 4", "value 1 5", "end"}));
}

// One directory in file order and what loading it should give. Warnings are written without their
// "Warning: " prefix and are compared whole and in order.
struct LevelCase {
  const char *what;
  std::vector<std::string> names;
  std::vector<std::string> levels;  // level markers found, in order
  std::vector<std::string> warnings;
};

// A level is a name followed directly by THINGS, LINEDEFS, SIDEDEFS and VERTEXES in that order, or
// by TEXTMAP; the name itself plays no part.
TEST_F(WadReaderTest, RecognisesLevels) {
  // In the repeated-name case MAP01 is recorded once, with a warning, but placing entries goes by
  // name alone, so both become markers. TEXTURE1 ends the current level, which leaves the THINGS
  // after it without an owner. GL_LOGO stays because LOGO is no level here, while GL_E1M1 and its
  // GL_VERT are dropped without a warning.
  const std::vector<LevelCase> cases = {
      {"wrong lump order is not a level",
       {"E1M1", "LINEDEFS", "THINGS", "SIDEDEFS", "VERTEXES"},
       {},
       {"Level lump `LINEDEFS' found outside any level\n",
        "Level lump `THINGS' found outside any level\n",
        "Level lump `SIDEDEFS' found outside any level\n",
        "Level lump `VERTEXES' found outside any level\n"}},
      {"any name of up to eight characters opens a level",
       {"MAPNAME1", "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "D6427TC", "TEXTMAP", "ENDMAP",
        "X", "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES"},
       {"MAPNAME1", "D6427TC", "X"},
       {}},
      {"one name twice: both are levels",
       {"MAP01", "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "MAP01", "THINGS", "LINEDEFS",
        "SIDEDEFS", "VERTEXES"},
       {"MAP01", "MAP01"},
       {"Level name `MAP01' found twice in wad\n"}},
      {"another lump ends the level",
       {"MAP01", "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "TEXTURE1", "THINGS"},
       {"MAP01"},
       {"Level lump `THINGS' found outside any level\n"}},
      {"GL_ of a name that is no level stays",
       {"GL_LOGO", "E1M1", "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "GL_E1M1", "GL_VERT"},
       {"E1M1"},
       {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    host.messages.clear();
    std::string path = WriteTempWad(NamedLumps(c.names));
    ASSERT_EQ(input.Load(path.c_str()), 0);
    std::vector<std::string> levels, warnings;
    while (input.NextLevel()) levels.push_back(input.level()->level.name());
    // Calling rfind with position 0 tests for a prefix, so the "Opened" and "Reading" messages are
    // passed over; 9 is the length of "Warning: ".
    for (const auto &m : host.messages)
      if (m.rfind("Warning: ", 0) == 0) warnings.push_back(m.substr(9));
    EXPECT_EQ(levels, c.levels);
    EXPECT_EQ(warnings, c.warnings);
    input.Release();
  }
}

FixtureLump Text(const std::string &name, const std::string &text) {
  // No index byte is added, since the reader parses these bytes as the marker's text.
  return {name, Bytes(text.begin(), text.end())};
}

// GL lumps left by an earlier build under GL_LEVEL belong to the level its
// text names (a marker without a LEVEL line is that of a level named LEVEL):
// dropped for a level that is built anew, kept for one that is not.
TEST_F(WadReaderTest, OldGLLevelMarkersBelongToTheLevelTheyName) {
  std::vector<FixtureLump> lumps;
  for (const char *level : {"SKYMAP", "LEVEL", "CREDITS"}) {
    for (const char *name : {level, "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES"})
      lumps.push_back(Named(name, 0));
    // SKYMAP's marker has another line first, lower case, spaces around the parts and CR LF ends,
    // and must still be recognised. LEVEL's marker is empty, so its level comes from the name
    // after "GL_".
    const std::string text = std::string(level) == "SKYMAP"  ? "BUILDER=x\r\n level = skymap \r\n"
                             : std::string(level) == "LEVEL" ? ""
                                                             : "LEVEL=CREDITS\n";
    lumps.push_back(Text("GL_LEVEL", text));
    lumps.push_back(Named("GL_VERT", 1));
  }
  lumps.push_back(Text("GL_LEVEL", "LEVEL=NOWHERE\n"));  // no level of this file: an ordinary lump
  // With no patterns all three levels are built, so their GL markers and GL_VERT lumps go and only
  // the marker naming NOWHERE stays. With CREDITS alone, the other two levels keep all seven
  // entries each at the top level, while CREDITS holds its four lumps in its own list and loses
  // its old GL entries.
  const struct {
    const char *patterns;
    std::vector<std::string> top;
  } cases[] = {
      {"", {"SKYMAP", "LEVEL", "CREDITS", "GL_LEVEL"}},
      {"CREDITS",
       {"SKYMAP", "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "GL_LEVEL", "GL_VERT", "LEVEL",
        "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "GL_LEVEL", "GL_VERT", "CREDITS",
        "GL_LEVEL"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.patterns);
    host.messages.clear();
    host.info.level_patterns = c.patterns;
    ASSERT_EQ(input.Load(WriteTempWad(lumps).c_str()), 0);
    EXPECT_EQ(TopLevelNames(input.wad), c.top);
    EXPECT_EQ(host.CountMessages("Warning"), 0);
    // Each dropped entry must also be taken off num_entries, or the count of visited entries would
    // disagree and raise this warning.
    EXPECT_EQ(host.CountMessages("consistency"), 0);
    input.Release();
  }
}

// Levels left out by -maps are ordinary entries, copied as they came with
// their old GL lumps, and never counted as levels.
TEST_F(WadReaderTest, LevelsNotSelectedStayAsTheyAre) {
  std::vector<std::string> names = kTwentySix;
  // A text level goes in before ENDOOM. Its ZNODES and REJECT would be dropped if it were built,
  // so their survival shows that it was copied.
  names.insert(names.end() - 1, {"DM01", "TEXTMAP", "ZNODES", "REJECT", "ENDMAP"});
  for (int gwa : {0, 1}) {
    SCOPED_TRACE(gwa);
    host.messages.clear();
    host.info.write_gwa = gwa;
    // Lower case on purpose: the pattern must still select MAP02.
    host.info.level_patterns = "map02";
    ASSERT_EQ(input.Load(WriteTempWad(NamedLumps(names)).c_str()), 0);
    std::vector<std::string> expected = {"PLAYPAL"};
    // Indexes 1 to 17: the MAP01 marker, its ten lumps and its six GL entries, all now ordinary
    // entries.
    expected.insert(expected.end(), names.begin() + 1, names.begin() + 18);
    // MAP02 stands alone because its lumps moved into its own list.
    expected.insert(expected.end(),
                    {"MAP02", "DM01", "TEXTMAP", "ZNODES", "REJECT", "ENDMAP", "ENDOOM"});
    EXPECT_EQ(TopLevelNames(input.wad), expected);
    EXPECT_EQ(LevelCount(input.wad), 1);
    // The copied lumps lie at the top level, yet must not be reported as strays; the reader
    // remembers that it is copying a level.
    EXPECT_EQ(host.CountMessages("outside any level"), 0);
    for (const auto &entry : input.wad.directory) {
      SCOPED_TRACE(entry.name);
      // The lumps of DM01 are placed in a loop of their own, which has to set this flag
      // separately.
      EXPECT_EQ((entry.flags & SkipOnWrite) != 0, gwa == 1);
      EXPECT_NE(entry.flags & CopyFromInput, 0);
      EXPECT_EQ((entry.flags & IsLevelMarker) != 0, entry.name == "MAP02");
    }
    input.Release();
  }
}

TEST_F(WadReaderTest, GWAModeSkipsEveryInputEntry) {
  host.info.write_gwa = 1;
  std::string path = WriteTempWad(SquareRoom());
  ASSERT_EQ(input.Load(path.c_str()), 0);
  // SquareRoom gives a single top-level entry, its level marker, so the front is the level.
  const Lump &level = input.wad.directory.front();
  EXPECT_NE(level.flags & SkipOnWrite, 0);
  // The flag is set before the reader decides where an entry goes, so lumps inside a level carry
  // it as well as the marker.
  for (const auto &lump : level.level_lumps) EXPECT_NE(lump.flags & SkipOnWrite, 0);
}

// Raw files that are not sound WADs.
Bytes Header(const char *magic, int32_t count, int32_t offset) {
  // Four bytes are copied without looking for a terminator, so magic must have at least four
  // characters.
  Bytes out(magic, magic + 4);
  Put32(out, count);
  Put32(out, offset);
  return out;
}

Bytes DirEntry(int32_t start, int32_t length, const std::string &name) {
  // The order is that of the file: data offset, length, then name, 16 bytes in all.
  Bytes out;
  Put32(out, start);
  Put32(out, length);
  PutName(out, name);
  return out;
}

// A bad header makes Load return an error and close the input, unlike a bad directory, which is
// fatal.
TEST_F(WadReaderTest, RefusesFilesThatAreNoWads) {
  struct Case {
    const char *what;
    Bytes file;
    std::string error;  // after the path
  };
  // The five-byte file starts with a good magic but is refused all the same, because all 12 header
  // bytes must be read before any is looked at.
  const std::vector<Case> cases = {
      {"empty file", {}, " : unexpected end of file"},
      {"header cut short", {'P', 'W', 'A', 'D', 1}, " : unexpected end of file"},
      {"bad magic", Header("PWAF", 0, 12), " does not appear to be a wad file : bad magic"},
      {"bad first letter", Header("XWAD", 0, 12), " does not appear to be a wad file : bad magic"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = WriteTempFile(c.file);
    EXPECT_EQ(input.Load(path.c_str()), BuildReadFailed);
    // The two messages put the path in different places: first for a bad magic, in the middle for
    // a short header.
    std::string expected = c.error.find("magic") != std::string::npos
                               ? path + c.error
                               : "Trouble reading wad header for " + path + c.error;
    EXPECT_EQ(host.comms.error_text, expected);
    EXPECT_EQ(input.wad.input_file, nullptr);
  }
  // Nothing exists at this path, so opening fails and the system's own error text is expected.
  std::string missing = TempPath();
  EXPECT_EQ(input.Load(missing.c_str()), BuildReadFailed);
  EXPECT_EQ(host.comms.error_text,
            "Cannot open WAD file " + missing + " : No such file or directory");
}

TEST_F(WadReaderTest, RefusesDirectoriesOutsideTheFile) {
  struct Case {
    const char *what;
    Bytes file;
    std::string fatal;
  };
  Bytes one_entry = DirEntry(0, 0, "A");
  auto with_entry = [&](int32_t count, int32_t offset) {
    Bytes file = Header("PWAD", count, offset);
    file.insert(file.end(), one_entry.begin(), one_entry.end());
    return file;
  };
  // With one entry the file is 28 bytes, while two entries from offset 12 would end at 44. The
  // huge count times 16 does not fit in 32 bits, so the reader has to add in 64. The negative
  // offset needs its own check: -16 + 16 is 0, which would pass the test against the file's end.
  const std::vector<Case> cases = {
      {"directory past the end", Header("PWAD", 2, 12), "Trouble reading wad directory : unexpected end of file"},
      {"one entry too many", with_entry(2, 12), "Trouble reading wad directory : unexpected end of file"},
      {"huge count", with_entry(0x7FFFFFFF, 12), "Trouble reading wad directory : unexpected end of file"},
      {"offset far past the end", with_entry(1, 0x7FFFFFF0), "Trouble reading wad directory : unexpected end of file"},
      {"negative offset", with_entry(1, -16), "Trouble reading wad directory : bad directory offset"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = WriteTempFile(c.file);
    EXPECT_FATAL(host, input.Load(path.c_str()));
    EXPECT_EQ(host.fatal, "\nError: *** " + c.fatal + " ***\n\n");
    input.Release();
  }
}

TEST_F(WadReaderTest, NegativeCountMeansNoEntries) {
  // A count of zero or less is taken as an empty directory before the offset is looked at, so the
  // load succeeds.
  std::string path = WriteTempFile(Header("PWAD", -5, 12));
  ASSERT_EQ(input.Load(path.c_str()), 0);
  EXPECT_TRUE(input.wad.directory.empty());
  EXPECT_EQ(LevelCount(input.wad), 0);
}

// Level lumps whose data lies (partly) outside the file keep what the file
// holds; nothing larger than the file is ever allocated.
TEST_F(WadReaderTest, CutsLumpsToTheFile) {
  // The start and length are given both to a level lump and to a top-level entry, and kept_length
  // is what each should have after loading.
  struct Case {
    const char *what;
    int32_t start;
    int32_t length;
    int32_t kept_length;
    bool warned;
  };
  // The file: header, 8 data bytes, a directory of 7 entries (112 bytes).
  const int32_t file_size = 12 + 8 + 7 * 16;
  // The file is 132 bytes, so a lump at 16 keeps at most 116 and one at 12 at most 120. The end of
  // the file is the only bound: a cut lump may run on into the directory. A start outside the file
  // or a negative length leaves nothing.
  const std::vector<Case> cases = {
      {"inside", 12, 8, 8, false},
      {"runs past the end", 16, 1000, file_size - 16, true},
      {"starts past the end", 5000, 4, 0, true},
      {"huge length", 12, 0x7FFFFFFF, file_size - 12, true},
      {"negative length", 12, -4, 0, true},
      {"negative start", -8, 4, 0, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    host.messages.clear();
    // Offset 20 is the 12 header bytes plus the 8 data bytes; the 7 entries are a level of five
    // and two top-level ones.
    Bytes file = Header("PWAD", 7, 20);
    for (int i = 0; i < 8; i++) file.push_back(static_cast<uint8_t>(0xA0 + i));
    for (const char *name : {"MAP01", "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES"}) {
      // Only VERTEXES gets the extent under test. The others have length 0, which the reader
      // accepts without looking at the start.
      Bytes entry = std::string(name) == "VERTEXES" ? DirEntry(c.start, c.length, name)
                                                    : DirEntry(12, 0, name);
      file.insert(file.end(), entry.begin(), entry.end());
    }
    for (const char *name : {"PLAYPAL", "COLORMAP"}) {
      // A top-level entry copied at write time is cut the same way.
      Bytes entry = std::string(name) == "COLORMAP" ? DirEntry(c.start, c.length, name)
                                                    : DirEntry(12, 8, name);
      file.insert(file.end(), entry.begin(), entry.end());
    }
    // The expected lengths are worked out from file_size, so the file built here must agree with
    // it.
    ASSERT_EQ(file.size(), static_cast<size_t>(file_size));
    std::string path = WriteTempFile(file);
    ASSERT_EQ(input.Load(path.c_str()), 0);
    ASSERT_TRUE(input.NextLevel());
    const Lump *vertexes = input.level()->lumps->Find("VERTEXES");
    ASSERT_NE(vertexes, nullptr);
    EXPECT_EQ(vertexes->length, c.kept_length);
    EXPECT_EQ(vertexes->data.size(), static_cast<size_t>(c.kept_length));
    // With nothing kept, start may be 5000 or -8, which is no index into the file.
    if (c.kept_length > 0) {
      EXPECT_EQ(vertexes->data[0], file[static_cast<size_t>(c.start)]);
    }
    // A lump inside a level is reported with the level's name, a top-level entry without one.
    EXPECT_EQ(host.CountMessages("Warning: Trouble reading lump `VERTEXES' in MAP01\n"),
              c.warned ? 1 : 0);
    EXPECT_EQ(host.CountMessages("Warning: Trouble reading lump `COLORMAP'\n"),
              c.warned ? 1 : 0);
    // COLORMAP was added last, so it is the back of the directory. It is not loaded, but its
    // length must be cut now so that a later copy stays inside the file.
    EXPECT_EQ(input.wad.directory.back().length, c.kept_length);
    input.Release();
  }
}

}  // namespace
