// UDMF levels in a WAD: how they are found, what is written around their
// TEXTMAP, and how a broken one stops the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <tarvik/tarvik.h>
#include "node_output_reader.h"
#include "test_host.h"
#include "wad_fixture.h"

namespace {

const char kRoom[] =
    "namespace = \"doom\";\n"
    "vertex { x = 0; y = 0; }\n"
    "vertex { x = 0; y = 256; }\n"
    "vertex { x = 256.5; y = 256; }\n"
    "vertex { x = 256; y = 0; }\n"
    "sector { texturefloor = \"F\"; textureceiling = \"C\"; }\n"
    "sidedef { sector = 0; }\n"
    "sidedef { sector = 0; }\n"
    "sidedef { sector = 0; }\n"
    "sidedef { sector = 0; }\n"
    "linedef { v1 = 0; v2 = 1; sidefront = 0; }\n"
    "linedef { v1 = 1; v2 = 2; sidefront = 1; }\n"
    "linedef { v1 = 2; v2 = 3; sidefront = 2; }\n"
    "linedef { v1 = 3; v2 = 0; sidefront = 3; }\n"
    "thing { x = 64; y = 64; type = 1; }\n";

Bytes Text(const std::string &text) { return Bytes(text.begin(), text.end()); }

// Changes only the first occurrence. A missing `from` fails the test, so that no case can go on
// with unchanged text and seem to try something.
std::string Replaced(std::string text, const std::string &from, const std::string &to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::vector<std::string> Names(const WadImage &image) {
  std::vector<std::string> names;
  for (const WadEntry &entry : image.entries) names.push_back(entry.name);
  return names;
}

struct UdmfLevelsTest : ::testing::Test {
  // Shared by all builds of one test: an option set in host.info stays set for the next Build
  // until the test changes it.
  TestHost host;
  std::string out = TempPath(".wad");

  // Reads `out` at the time of the call, so a test may point it at another file between two
  // builds.
  int Build(const std::vector<FixtureLump> &lumps) {
    host.info.input_path = WriteTempWad(lumps);
    host.info.output_path = out;
    return RunBuild(host.info, host.funcs, host.comms);
  }
};

TEST_F(UdmfLevelsTest, ZnodesFollowsTheTextAndOldBuiltLumpsGo) {
  std::vector<FixtureLump> lumps = SquareRoom("MAP01");
  lumps.insert(lumps.end(), {{"MAP02", {}},
                             {"TEXTMAP", Text(kRoom)},
                             {"ZNODES", Bytes(8, 1)},
                             {"BEHAVIOR", Bytes(3, 7)},
                             {"BLOCKMAP", Bytes(8, 2)},
                             {"REJECT", Bytes(1, 3)},
                             {"DIALOGUE", Bytes(2, 5)},
                             {"ENDMAP", {}},
                             {"CREDITS", Bytes(4, 9)}});
  ASSERT_EQ(Build(lumps), BuildSucceeded) << host.comms.error_text;
  WadImage image = ReadWadFile(out);
  std::vector<std::string> names = Names(image);
  auto map02 = std::find(names.begin(), names.end(), "MAP02");
  ASSERT_NE(map02, names.end());
  // Compared up to the end of the WAD, which also shows that nothing is added behind ENDMAP. The
  // old ZNODES, BLOCKMAP and REJECT are gone, one ZNODES stands right after the text, and the
  // other lumps keep their order.
  EXPECT_EQ(std::vector<std::string>(map02, names.end()),
            (std::vector<std::string>{"MAP02", "TEXTMAP", "ZNODES", "BEHAVIOR", "DIALOGUE",
                                      "ENDMAP", "CREDITS"}));
  // The binary level beside it is built as ever.
  EXPECT_NE(std::find(names.begin(), map02, "GL_MAP01"), map02);

  // These point into image.entries, so image must stay unchanged while they are used. They stay
  // null if the lump is absent, hence the assertion before the first use.
  const WadEntry *textmap = nullptr, *znodes = nullptr;
  for (const WadEntry &entry : image.entries) {
    if (entry.name == "TEXTMAP") textmap = &entry;
    if (entry.name == "ZNODES") znodes = &entry;
  }
  ASSERT_TRUE(textmap && znodes);
  EXPECT_EQ(textmap->data, Text(kRoom));
  // A fractional vertex, but no partition lies on its lines (the room is
  // one subsector), so the 16-bit form holds the nodes.
  NodeModel model;
  std::string error;
  // The decoder is handed the map's vertices separately, so these must match the vertices of kRoom
  // in value and order.
  std::vector<NodeVertex> vertices = {{0, 0}, {0, 256}, {256.5, 256}, {256, 0}};
  ASSERT_TRUE(DecodeZnodes(vertices, znodes->data, model, error)) << error;
  EXPECT_EQ(model.subsectors.size(), 1u);
  EXPECT_EQ(model.segs.size(), 4u);
  // One pair for each linedef of kRoom: a front side and no back side.
  EXPECT_TRUE(CheckNodeReferences(model, {{true, false}, {true, false}, {true, false},
                                          {true, false}})
                  .empty());
  EXPECT_EQ(host.CountMessages("ZNODES holds XGLN GL nodes"), 1);
}

TEST_F(UdmfLevelsTest, CompressedAndGwaOutput) {
  const std::vector<FixtureLump> lumps = {{"MAP01", {}}, {"TEXTMAP", Text(kRoom)}, {"ENDMAP", {}}};
  host.info.compress_nodes = 1;
  ASSERT_EQ(Build(lumps), BuildSucceeded) << host.comms.error_text;
  WadImage image = ReadWadFile(out);
  ASSERT_EQ(Names(image), (std::vector<std::string>{"MAP01", "TEXTMAP", "ZNODES", "ENDMAP"}));
  // Index 2 is ZNODES, as the assertion on the names has just made sure; its first four bytes name
  // the format.
  EXPECT_EQ(std::string(image.entries[2].data.begin(), image.entries[2].data.begin() + 4), "ZGLN");

  // The host still holds the setting of the first build, so compression is turned off before GWA
  // output is tried.
  host.info.compress_nodes = 0;
  host.info.write_gwa = 1;
  out = TempPath(".gwa");
  ASSERT_EQ(Build(lumps), BuildSucceeded) << host.comms.error_text;
  // The build succeeds and leaves a readable WAD without entries, as its only level is a UDMF one.
  EXPECT_TRUE(Names(ReadWadFile(out)).empty());
  EXPECT_EQ(host.CountMessages(
                "Level MAP01 is a UDMF level: GWA files hold no nodes for it, skipped\n"),
            1);
}

TEST_F(UdmfLevelsTest, BrokenTextStopsTheRunAndWritesNothing) {
  struct Case {
    std::vector<FixtureLump> lumps;
    const char *error;
  } cases[] = {
      {{{"MAP01", {}}, {"TEXTMAP", Text("vertex { x = 0; y = 0;\n")}, {"ENDMAP", {}}},
       "TEXTMAP of MAP01, line 1: "},
      {{{"MAP01", {}}, {"TEXTMAP", Text("")}, {"ENDMAP", {}}}, "TEXTMAP of MAP01, line 1: "},
      {{{"MAP01", {}}, {"TEXTMAP", Text(kRoom)}}, "UDMF level MAP01 has no ENDMAP"},
      {{{"MAP01", {}}, {"TEXTMAP", Text(std::string(kRoom) + "linedef { v1 = 0; v2 = 9; "
                                                             "sidefront = 0; }\n")},
        {"ENDMAP", {}}},
       "TEXTMAP of MAP01, line 16: "},
      {{{"MAP01", {}}, {"TEXTMAP", Text(Replaced(kRoom, "x = 256.5", "x = 40000.0"))},
        {"ENDMAP", {}}},
       "TEXTMAP of MAP01, line 4: vertex 2: x = 40000.0 lies outside the range nodes can hold"},
      {{{"MAP01", {}}, {"TEXTMAP", Text(Replaced(kRoom, "namespace = \"doom\";", ""))},
        {"ENDMAP", {}}},
       "TEXTMAP of MAP01: no namespace statement"},
  };
  for (const Case &c : cases) {
    // All cases share one output path, so a file left there earlier would be mistaken for output
    // of this case.
    std::remove(out.c_str());
    EXPECT_EQ(Build(c.lumps), BuildFailed) << c.error;
    // rfind from position 0 can match only at the very start, so this asks whether the message
    // begins with c.error; what follows it is left open.
    EXPECT_EQ(host.comms.error_text.rfind(c.error, 0), 0u) << host.comms.error_text;
    EXPECT_FALSE(FileExists(out)) << c.error;
  }
}

// Keys that are no names and a line without a front side, as some editors
// write them: the level is built, with one minor warning for the keys and
// the binary levels' warning for the line.
TEST_F(UdmfLevelsTest, WhatEditorsWriteIsBuiltWithWarnings) {
  // Three odd keys in one thing: the warning expected below names the first, '1', and gives the
  // count of 3.
  std::string text = Replaced(kRoom, "type = 1;", "type = 1; 1 = true; 2 = true; 4 = true;");
  // Linedef 1 loses its sidefront, while sidedef 1 stays in the text with no line that uses it.
  text = Replaced(text, "v2 = 2; sidefront = 1;", "v2 = 2;");
  host.info.show_minor_warnings = 1;
  ASSERT_EQ(Build({{"SKYMAP", {}}, {"TEXTMAP", Text(text)}, {"ENDMAP", {}}}), BuildSucceeded)
      << host.comms.error_text;
  EXPECT_EQ(host.CountMessages("Warning: Linedef #1 has no right sidedef!\n"), 1);
  EXPECT_EQ(host.CountMessages(
                "Warning: TEXTMAP of SKYMAP, line 15: key '1' in thing is no key name: kept as an "
                "unknown key (3 such in the level)\n"),
            1);
  EXPECT_EQ(Names(ReadWadFile(out)),
            (std::vector<std::string>{"SKYMAP", "TEXTMAP", "ZNODES", "ENDMAP"}));
}

}  // namespace
