// Every Freedoom and FreeDM level written as UDMF text and built: the GL
// nodes in its ZNODES are the very tree its binary twin gets with -noprune,
// sound in the implicit-end form too (no seg of length zero, partners the
// reverse of their segs, loops closed and convex), and the text comes out
// byte for byte.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "binary_level.h"
#include <tarvik/tarvik.h>
#include "node_output_reader.h"
#include "node_point_check.h"
#include "real_wads.h"
#include "test_host.h"
#include "tree_soundness.h"
#include "udmf_writer.h"
#include "wad_fixture.h"

namespace {

using Lumps = std::map<std::string, Bytes>;

// The lumps that follow `marker` up to the next level or GL marker.
Lumps LumpsOf(const WadImage &image, const std::string &marker,
              const std::vector<std::string> &markers) {
  Lumps lumps;
  bool inside = false;
  for (const WadEntry &entry : image.entries) {
    bool is_marker = false;
    for (const std::string &m : markers) is_marker |= entry.name == m || entry.name == "GL_" + m;
    if (inside && is_marker) break;
    if (inside) lumps[entry.name] = entry.data;
    inside |= entry.name == marker;
  }
  return lumps;
}

std::vector<std::string> LumpNamesOf(const WadImage &image, const std::string &marker) {
  std::vector<std::string> names;
  bool inside = false;
  for (const WadEntry &entry : image.entries) {
    if (inside) names.push_back(entry.name);
    if (inside && entry.name == "ENDMAP") break;
    inside |= entry.name == marker;
  }
  return names;
}

int Build(const std::string &input, const std::string &output, bool prune_nothing) {
  TestHost host;
  host.info.input_path = input;
  host.info.output_path = output;
  host.info.prune_nothing = prune_nothing;
  host.info.hide_progress = 1;
  int result = RunBuild(host.info, host.funcs, host.comms);
  EXPECT_EQ(result, BuildSucceeded) << host.comms.error_text;
  return result;
}

void ExpectSameTree(const NodeModel &binary, const NodeModel &text, int &open_ends) {
  ASSERT_EQ(binary.added_vertices.size(), text.added_vertices.size());
  for (size_t i = 0; i < binary.added_vertices.size(); i++) {
    EXPECT_EQ(binary.added_vertices[i].x, text.added_vertices[i].x) << "vertex " << i;
    EXPECT_EQ(binary.added_vertices[i].y, text.added_vertices[i].y) << "vertex " << i;
  }
  ASSERT_EQ(binary.segs.size(), text.segs.size());
  for (size_t i = 0; i < binary.segs.size(); i++) {
    const NodeSeg &a = binary.segs[i], &b = text.segs[i];
    ASSERT_TRUE(a.start == b.start && a.linedef == b.linedef && a.side == b.side &&
                a.partner == b.partner)
        << "seg " << i;
    // ZNODES has no seg ends: a seg ends where the next one starts.
    if (!(a.end == b.end)) open_ends++;
  }
  ASSERT_EQ(binary.subsectors.size(), text.subsectors.size());
  for (size_t i = 0; i < binary.subsectors.size(); i++) {
    EXPECT_EQ(binary.subsectors[i].count, text.subsectors[i].count) << "subsector " << i;
    EXPECT_EQ(binary.subsectors[i].first, text.subsectors[i].first) << "subsector " << i;
  }
  ASSERT_EQ(binary.nodes.size(), text.nodes.size());
  for (size_t i = 0; i < binary.nodes.size(); i++) {
    const NodeRecord &a = binary.nodes[i], &b = text.nodes[i];
    EXPECT_TRUE(a.x == b.x && a.y == b.y && a.dx == b.dx && a.dy == b.dy) << "node " << i;
    for (int side = 0; side < 2; side++) {
      for (int edge = 0; edge < 4; edge++)
        EXPECT_EQ(a.bbox[side][edge], b.bbox[side][edge]) << "node " << i;
      EXPECT_EQ(a.child[side].subsector, b.child[side].subsector) << "node " << i;
      EXPECT_EQ(a.child[side].index, b.child[side].index) << "node " << i;
    }
  }
}

class UdmfBuildReal : public ::testing::TestWithParam<const char *> {};

TEST_P(UdmfBuildReal, TextLevelsGetTheTreeOfTheirBinaryTwins) {
  REQUIRE_RECORDED_REAL_WAD(path, GetParam());
  const std::vector<BinaryLevel> levels = ReadBinaryLevels(path);
  ASSERT_FALSE(levels.empty());

  // Each level as text, plain and editor-like in turn, all in one WAD.
  std::vector<FixtureLump> lumps;
  std::vector<std::string> markers, texts;
  for (size_t i = 0; i < levels.size(); i++) {
    const std::string text =
        WriteUdmf(levels[i], i % 2 ? UdmfStyle::EditorLike : UdmfStyle::Plain);
    texts.push_back(text);
    markers.push_back(levels[i].name);
    lumps.push_back({levels[i].name, {}});
    lumps.push_back({"TEXTMAP", Bytes(text.begin(), text.end())});
    lumps.push_back({"ENDMAP", {}});
  }
  const std::string binary_out = TempPath(".wad"), text_out = TempPath(".wad");
  ASSERT_EQ(Build(path, binary_out, true), BuildSucceeded);
  ASSERT_EQ(Build(WriteTempWad(lumps), text_out, false), BuildSucceeded);
  const WadImage binary = ReadWadFile(binary_out), text = ReadWadFile(text_out);

  int open_ends = 0, partner_faults = 0;
  SoundnessFigures total;
  for (size_t i = 0; i < levels.size(); i++) {
    const std::string &name = levels[i].name;
    SCOPED_TRACE(name);
    Lumps map = LumpsOf(binary, name, markers), gl = LumpsOf(binary, "GL_" + name, markers);
    Lumps udmf = LumpsOf(text, name, markers);
    EXPECT_EQ(LumpNamesOf(text, name),
              (std::vector<std::string>{"TEXTMAP", "ZNODES", "ENDMAP"}));
    EXPECT_EQ(std::string(udmf["TEXTMAP"].begin(), udmf["TEXTMAP"].end()), texts[i]);
    NodeModel twin, built;
    std::string error;
    ASSERT_TRUE(DecodeGlNodes(map["VERTEXES"], gl["GL_VERT"], gl["GL_SEGS"], gl["GL_SSECT"],
                              gl["GL_NODES"], twin, error))
        << error;
    ASSERT_TRUE(DecodeZnodes(twin.map_vertices, udmf["ZNODES"], built, error)) << error;
    EXPECT_EQ(built.format, NodeFormat::kXgln);
    ExpectSameTree(twin, built, open_ends);
    const MapGeometry geometry = ReadMapGeometry(map["VERTEXES"], map["LINEDEFS"], map["SIDEDEFS"]);
    for (const std::string &fault : CheckNodeReferences(built, geometry.Sides())) {
      if (fault.find("partner") == std::string::npos) ADD_FAILURE() << fault;
      partner_faults++;
    }
    const SoundnessFigures sound = CheckTreeSoundness(built, geometry, true);
    total.zero_length += sound.zero_length;
    total.not_convex += sound.not_convex;
    total.not_closed += sound.not_closed;
    total.mixed_sectors += sound.mixed_sectors;
  }
  // Only where two linedefs of different sectors lie over one stretch
  // (freedoom1 E3M6): two subsectors there face both sectors and hold two
  // segs along one edge, which the implicit ends of ZNODES cannot list (one
  // of the two comes out of length zero, and its partner does not match).
  const std::map<std::string, int> kOverOneEdge = {{"freedoom1.wad", 2}, {"freedoom2.wad", 0}, {"freedm.wad", 0}};
  const int over_one_edge = kOverOneEdge.at(GetParam());
  EXPECT_EQ(total.zero_length, over_one_edge);
  EXPECT_EQ(partner_faults, over_one_edge);
  EXPECT_EQ(total.mixed_sectors, over_one_edge);
  EXPECT_EQ(total.not_convex, 0);
  EXPECT_EQ(total.not_closed, 0);
  // The GL builds' loops are closed but where segs lie over one edge;
  // only there the implicit ends of ZNODES differ from GL_SEGS.
  const std::map<std::string, int> kOpenEnds = {
      {"freedoom1.wad", 2}, {"freedoom2.wad", 0}, {"freedm.wad", 0}};
  EXPECT_EQ(open_ends, kOpenEnds.at(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(RealWads, UdmfBuildReal, REAL_WADS, RealWadTestName);

}  // namespace
