// Binary levels written as UDMF text, plain and as an editor would, and read
// back: the reader must give exactly the binary level's vertices, linedefs,
// sidedef sectors, sector count and things, on every Freedoom and FreeDM
// level and on a made-up Hexen level.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "binary_level.h"
#include "level/textmap_reader.h"
#include "real_wads.h"
#include "udmf_writer.h"
#include "wad_fixture.h"

namespace {

TextLevel Expected(const BinaryLevel &level) {
  TextLevel out;
  out.name_space = level.hexen ? "hexen" : "doom";
  out.hexen_style = level.hexen;
  for (const BinaryVertex &v : level.vertices) out.vertices.push_back({double(v.x), double(v.y)});
  for (const BinaryLinedef &l : level.linedefs)
    out.linedefs.push_back({l.v1, l.v2, l.front, l.back, l.special, level.hexen ? l.args[0] : 0,
                            level.hexen ? 0 : l.tag});
  for (const BinarySidedef &s : level.sidedefs) out.sidedefs.push_back({s.sector});
  out.sector_count = static_cast<int>(level.sectors.size());
  for (const BinaryThing &t : level.things)
    out.things.push_back({double(t.x), double(t.y), t.type, t.angle});
  return out;
}

// Compares record by record, so that a failure names the first record that
// differs instead of printing two whole levels.
void ExpectReadsBack(const BinaryLevel &level, UdmfStyle style) {
  const char *style_name = style == UdmfStyle::Plain ? "plain" : "editor-like";
  SCOPED_TRACE(level.name + ", " + style_name);
  TextLevel read;
  std::string error;
  ASSERT_TRUE(ReadTextmap(WriteUdmf(level, style), level.name, &read, &error)) << error;
  const TextLevel want = Expected(level);
  EXPECT_EQ(read.name_space, want.name_space);
  EXPECT_EQ(read.hexen_style, want.hexen_style);
  EXPECT_EQ(read.sector_count, want.sector_count);
  ASSERT_EQ(read.vertices.size(), want.vertices.size());
  ASSERT_EQ(read.linedefs.size(), want.linedefs.size());
  ASSERT_EQ(read.sidedefs.size(), want.sidedefs.size());
  ASSERT_EQ(read.things.size(), want.things.size());
  for (size_t n = 0; n < want.vertices.size(); n++)
    ASSERT_EQ(read.vertices[n], want.vertices[n]) << "vertex " << n;
  for (size_t n = 0; n < want.linedefs.size(); n++)
    ASSERT_EQ(read.linedefs[n], want.linedefs[n]) << "linedef " << n;
  for (size_t n = 0; n < want.sidedefs.size(); n++)
    ASSERT_EQ(read.sidedefs[n], want.sidedefs[n]) << "sidedef " << n;
  for (size_t n = 0; n < want.things.size(); n++)
    ASSERT_EQ(read.things[n], want.things[n]) << "thing " << n;
}

TEST(UdmfRoundTrip, HexenLevelKeepsSpecialsArgumentsAndPolyobjectSpots) {
  // A room with a one-line polyobject (special 1, arg0 the polyobject
  // number) and its anchor and spawn spot (angle carries the number).
  std::vector<FixtureLump> lumps = SquareRoom("MAP03");
  lumps[1].data = Records({HexenThingRecord(64, 64, 3000, 7), HexenThingRecord(-96, 32, 3001, 7),
                           HexenThingRecord(10, 20, 1, 270, 5, 8, 0x707, 80, {1, 2, 3, 4, 5})});
  lumps[2].data = Records({HexenLinedefRecord(0, 1, 0, -1, 1, 0),
                           HexenLinedefRecord(1, 2, 1, -1, 0x1601, 1, {7, 0, 0, 3}),
                           HexenLinedefRecord(2, 3, 2, -1, 1, 121, {255, 4}),
                           HexenLinedefRecord(3, 0, 3, -1, 1, 0)});
  lumps.push_back({"BEHAVIOR", Bytes(16, 0)});
  const std::vector<BinaryLevel> levels = ReadBinaryLevels(WriteTempWad(lumps));
  ASSERT_EQ(levels.size(), 1u);
  ASSERT_TRUE(levels[0].hexen);
  ASSERT_EQ(levels[0].linedefs.size(), 4u);
  EXPECT_EQ(levels[0].linedefs[2].args[0], 255);
  EXPECT_EQ(levels[0].things[1].angle, 7);
  ExpectReadsBack(levels[0], UdmfStyle::Plain);
  ExpectReadsBack(levels[0], UdmfStyle::EditorLike);
}

// The editor-like text must really hold what it claims to, or the real
// levels below would try less than they seem to.
TEST(UdmfRoundTrip, EditorLikeTextUsesTheFormatsFreedoms) {
  BinaryLevel level;
  level.name = "E1M1";
  level.vertices = {{0, 0}, {0, 64}, {64, 64}, {64, 0}, {-17, 300}, {5, 5}, {6, 6}, {7, 7}};
  for (int n = 0; n < 8; n++) level.linedefs.push_back({n, (n + 1) % 8, 1, 0, 0, {}, n, -1});
  level.sidedefs.assign(8, {0, 0, "-", "-", "STONE", 0});
  level.sectors.assign(1, {0, 128, "FLOOR", "CEIL", 160, 0, 0});
  const std::string text = WriteUdmf(level, UdmfStyle::EditorLike);
  std::string lower = text;
  for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char *part : {"VERTEX", "vErTeX", "Sidedef"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
  for (const char *part : {"/*", "//", "editorinfo_", "user_index", "=+", "= 0x", "v1=05;", "e+01",
                           "linedef{", "\tv1\t", "sideback = -1"})
    EXPECT_NE(lower.find(part), std::string::npos) << part;
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1) << "CRLF line ends";
  EXPECT_LT(lower.find("\nvertex"), lower.rfind("\nsidedef")) << "blocks interleaved";
  ExpectReadsBack(level, UdmfStyle::EditorLike);
}

class UdmfRoundTripRealLevels : public testing::TestWithParam<const char *> {};

TEST_P(UdmfRoundTripRealLevels, EveryLevelReadsBackExactly) {
  REQUIRE_REAL_WAD(path, GetParam());
  const std::vector<BinaryLevel> levels = ReadBinaryLevels(path);
  ASSERT_GE(levels.size(), 9u);
  for (const BinaryLevel &level : levels) {
    ASSERT_FALSE(level.linedefs.empty()) << level.name;
    ExpectReadsBack(level, UdmfStyle::Plain);
    ExpectReadsBack(level, UdmfStyle::EditorLike);
  }
}

INSTANTIATE_TEST_SUITE_P(RealWads, UdmfRoundTripRealLevels, REAL_WADS, RealWadTestName);

}  // namespace
