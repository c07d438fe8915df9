/*
 * Checks the lump writers in three ways: reading a level and writing it back must give the same
 * bytes, links must follow the records' index values, and a count past the limit must warn without
 * losing records. Written lumps are stored in the fixture's level and fetched again by name for
 * comparison.
 */
#include "level/map_writers.h"

#include <gtest/gtest.h>

#include "level/level.h"
#include "level/map_readers.h"
#include "level/test_map_test_util.h"
#include "test_host.h"
#include "wad/level_lumps.h"
#include "wad/wad_reader.h"
#include "wad_fixture.h"
#include "test_wad.h"

namespace {

struct MapWritersTest : testing::Test {
  TestHost host;
  TestWad wad{host};

  // Returns a copy, so bytes taken before a Store can be compared with those after it. A missing
  // lump gives empty bytes.
  Bytes LumpData(const char *name) {
    const Lump *lump = wad.level()->lumps->Find(name);
    return lump ? lump->data : Bytes{};
  }
};

// Fields at the edges of their ranges, names with bytes after the zero,
// missing sides and a sidedef without sector.
std::vector<FixtureLump> AwkwardLevel(bool hexen) {
  // The type reaches 0xFFFF in the Doom records but only 255 in the Hexen ones, where it is one
  // byte. Tags at both signed limits appear only in the Doom records.
  Bytes lines =
      hexen ? Records({HexenLinedefRecord(0, 1, 0, 1, 0xFFFF, 255, {1, 2, 3, 4, 255}),
                       HexenLinedefRecord(1, 2, -1, 2, 0x0004, 0), HexenLinedefRecord(2, 0, 3)})
            : Records({LinedefRecord(0, 1, 0, 1, 0xFFFF, 0xFFFF, -32768),
                       LinedefRecord(1, 2, -1, 2, 0x0004, 0, 32767), LinedefRecord(2, 0, 3)});
  return {
      {"THINGS", {}},
      {"LINEDEFS", lines},
      {"SIDEDEFS", Records({SidedefRecord(0, "STARTAN3", -32768, 32767, "UP", "LOW"),
                            SidedefRecord(0xFFFF, std::string("AB\0\0\0\0\0Z", 8)),
                            SidedefRecord(1), SidedefRecord(1, "-", 5, -5)})},
      {"VERTEXES", Records({VertexRecord(-32768, 32767), VertexRecord(0, 0), VertexRecord(5, -1)})},
      {"SECTORS", Records({SectorRecord(-32768, 32767, "FLOOR4_8", std::string("C\0\0\0\0\0\0Q", 8),
                                        65535, 65535, -1),
                           SectorRecord(0, 0, "F", "C", 0, 0, 999)})},
  };
}

TEST_F(MapWritersTest, ReadThenWriteGivesIdenticalLumps) {
  for (bool hexen : {false, true}) {
    SCOPED_TRACE(hexen ? "Hexen" : "Doom");
    TestLevel *loaded = LoadFixtureLevel(wad, AwkwardLevel(hexen));
    ASSERT_TRUE(loaded);
    Level &level = loaded->level;
    // The original bytes are taken first, because the Store calls below replace these lumps.
    Bytes sectors = LumpData("SECTORS"), sides = LumpData("SIDEDEFS"),
          lines = LumpData("LINEDEFS");
    // Vertices are not written back here, but the linedefs cannot be read without them.
    ReadVertices(level, wad.level()->lumps->Find("VERTEXES"));
    ReadSectors(level, wad.level()->lumps->Find("SECTORS"));
    ReadSidedefs(level, wad.level()->lumps->Find("SIDEDEFS"));
    hexen ? ReadHexenLinedefs(level, wad.level()->lumps->Find("LINEDEFS")) : ReadLinedefs(level, wad.level()->lumps->Find("LINEDEFS"));

    wad.level()->Store("SECTORS", SectorLump(level, host.report));
    wad.level()->Store("SIDEDEFS", SidedefLump(level, host.report));
    hexen ? wad.level()->Store("LINEDEFS", HexenLinedefLump(level, host.report)) : wad.level()->Store("LINEDEFS", LinedefLump(level, host.report));

    // A field read with the wrong sign, a name cut at its zero byte or a missing link written as 0
    // would show up as a difference here.
    EXPECT_EQ(LumpData("SECTORS"), sectors);
    EXPECT_EQ(LumpData("SIDEDEFS"), sides);
    EXPECT_EQ(LumpData("LINEDEFS"), lines);
    EXPECT_EQ(host.report.serious_warnings(), 0);
  }
}

TEST_F(MapWritersTest, WrittenNumbersFollowRenumberedRecords) {
  TestLevel *loaded = LoadFixtureLevel(wad, SquareRoom());
  ASSERT_TRUE(loaded);
  TestMap map(host, loaded->lumps);
  Sector *s = map.AddSector();
  // The map holds a single sector, so a 7 in the lump can only come from its index and not from
  // its position.
  s->index = 7;
  Sidedef *side = map.AddSide(s);
  // 65538 keeps its low 16 bits and is written as 2.
  side->index = 65536 + 2;  // numbers past 16 bits wrap
  Vertex *start = map.AddVertex(0, 0);
  Vertex *end = map.AddVertex(64, 0);
  // 0x8001 does not fit a signed 16-bit number, yet must be written unchanged.
  end->index = 0x8001;
  map.AddLine(start, end, side);

  wad.level()->Store("SIDEDEFS", SidedefLump(map.level(), host.report));
  wad.level()->Store("LINEDEFS", LinedefLump(map.level(), host.report));

  Bytes sides = LumpData("SIDEDEFS");
  ASSERT_EQ(sides.size(), 30u);
  // Bytes 28 and 29 hold the sector number, low byte first.
  EXPECT_EQ(sides[28], 7);
  EXPECT_EQ(sides[29], 0);
  // The right side appears as 2, the wrapped index, and the absent left side as -1, which is
  // stored as 0xFFFF.
  EXPECT_EQ(LumpData("LINEDEFS"), LinedefRecord(0, 0x8001, 2, -1, 0, 0, 0));
}

TEST_F(MapWritersTest, OverflowWarnsAndWritesEveryRecord) {
  ASSERT_TRUE(LoadFixtureLevel(wad, SquareRoom()));
  // The two counts lie on either side of the limit: the last silent one and the first that warns.
  for (int count : {32767, 32768}) {
    SCOPED_TRACE(count);
    Level &level = wad.FreshLevel()->level;
    // Messages from loading or from the previous count would otherwise spoil the exact comparison
    // below.
    host.messages.clear();
    for (int i = 0; i < count; i++) level.AllocSector()->index = i;
    wad.level()->Store("SECTORS", SectorLump(level, host.report));
    // At 32768 sectors this is 851968 bytes, so the warning has not shortened the lump.
    EXPECT_EQ(LumpData("SECTORS").size(), 26u * count);
    EXPECT_EQ(host.AllMessages(),
              count > 32767 ? "Warning: Number of sectors (32768) has OVERFLOWED the normal limit!\n"
                            : "");
  }
}

}  // namespace
