/*
 * Feeds small hand-made lumps to the map readers and checks the records, links and counts they
 * leave in the level. The fixture loads a list of lumps as a fresh level and runs the four readers
 * in dependency order; most tests take the square room, swap one or two lumps and look at the
 * result. Failing input is checked through the fatal text that the test host captures. Sidedef
 * counts matter to several cases, because a side number of 32768 or more means a sidedef or none
 * depending on how many were loaded.
 */
#include "level/map_readers.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/report.h"
#include "level/level.h"
#include "test_host.h"
#include "wad/wad_reader.h"
#include "wad_fixture.h"
#include "test_wad.h"

namespace {

struct MapReadersTest : testing::Test {
  TestHost host;
  TestWad wad{host};

  // The level Read loaded last.
  Level &level() { return wad.level()->level; }

  // Loads the lumps as MAP01 (a fresh level) and runs the readers in their
  // order.
  void Read(const std::vector<FixtureLump> &lumps, bool hexen = false) {
    // A failed ASSERT leaves only this helper, not the test that called it, so the checks after a
    // failed load still run.
    ASSERT_TRUE(LoadFixtureLevel(wad, lumps));
    // Numbers are turned into pointers while reading: sidedefs look up sectors, and linedefs look
    // up vertices and sidedefs. A reader run before the ones it depends on would end the run with
    // a "No such ..." message.
    ReadVertices(level(), wad.level()->lumps->Find("VERTEXES"));
    ReadSectors(level(), wad.level()->lumps->Find("SECTORS"));
    ReadSidedefs(level(), wad.level()->lumps->Find("SIDEDEFS"));
    if (hexen)
      ReadHexenLinedefs(level(), wad.level()->lumps->Find("LINEDEFS"));
    else
      ReadLinedefs(level(), wad.level()->lumps->Find("LINEDEFS"));
  }

  // Runs Read and expects it to end with this fatal text.
  void ExpectFatal(const std::vector<FixtureLump> &lumps, const std::string &text,
                   bool hexen = false) {
    EXPECT_FATAL(host, Read(lumps, hexen));
    // The whole framed text is compared, so a wrong record number inside the message fails as
    // well.
    EXPECT_EQ(host.fatal, "\nError: *** " + text + " ***\n\n");
  }
};

// The square room with some of its lumps replaced.
std::vector<FixtureLump> RoomWith(std::initializer_list<FixtureLump> replaced) {
  // Replacement goes by name and in place, so the order of the lumps stays. A name that the room
  // does not have adds nothing.
  std::vector<FixtureLump> lumps = SquareRoom();
  for (auto &lump : lumps)
    for (const auto &r : replaced)
      if (lump.name == r.name) lump.data = r.data;
  return lumps;
}

std::vector<FixtureLump> RoomWith(const std::string &name, const Bytes &data) {
  return RoomWith({FixtureLump{name, data}});
}

// Four one-sided lines form a closed ring: each vertex ends two lines, each sidedef serves one
// line, and all four sidedefs face sector 0.
TEST_F(MapReadersTest, SquareRoomLoadsWithReferenceCounts) {
  Read(SquareRoom());
  EXPECT_EQ(level().vertices.count(), 4);
  EXPECT_EQ(level().normal_vertex_count, 4);
  EXPECT_EQ(level().gl_vertex_count, 0);
  EXPECT_EQ(level().VertexAt(2)->x, 256.0);
  EXPECT_EQ(level().VertexAt(2)->y, 256.0);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(level().VertexAt(i)->ref_count, 2);
    EXPECT_EQ(level().SidedefAt(i)->ref_count, 1);
    EXPECT_EQ(level().LinedefAt(i)->index, i);
  }
  EXPECT_EQ(level().SectorAt(0)->ref_count, 4);
  EXPECT_EQ(level().LinedefAt(1)->start_vertex, level().VertexAt(1));
  EXPECT_EQ(level().LinedefAt(1)->right_side, level().SidedefAt(1));
  EXPECT_EQ(level().LinedefAt(1)->left_side, nullptr);
}

TEST_F(MapReadersTest, TrailingBytesAreIgnored) {
  // Two records of 4 bytes and one stray byte make 9, and 9 / 4 gives 2 whole records. The -5 also
  // checks that coordinates are read as signed.
  ASSERT_TRUE(LoadFixtureLevel(wad, 
      RoomWith("VERTEXES", Records({VertexRecord(0, 0), VertexRecord(-5, 7), Bytes{1}}))));
  ReadVertices(level(), wad.level()->lumps->Find("VERTEXES"));
  ASSERT_EQ(level().vertices.count(), 2);
  EXPECT_EQ(level().VertexAt(1)->x, -5.0);
  EXPECT_EQ(level().VertexAt(1)->y, 7.0);
  EXPECT_EQ(level().VertexAt(1)->index, 1);
}

// The non-empty lumps are one byte short of a record: 3 of 4, 25 of 26, 13 of 14 and 15 of 16. The
// last would hold a whole record in the 14-byte layout, so it also proves that the Hexen reader
// uses its own size.
TEST_F(MapReadersTest, MissingOrEmptyLumpsEndTheRun) {
  ExpectFatal(RoomWith("VERTEXES", Bytes{1, 2, 3}), "Couldn't find any Vertices");
  ExpectFatal(RoomWith("SECTORS", Bytes(25, 0)), "Couldn't find any Sectors");
  ExpectFatal(RoomWith("SIDEDEFS", {}), "Couldn't find any Sidedefs");
  ExpectFatal(RoomWith("LINEDEFS", Bytes(13, 0)), "Couldn't find any Linedefs");
  ExpectFatal(RoomWith("LINEDEFS", Bytes(15, 0)), "Couldn't find any Linedefs", true);
}

// The room has vertices and sidedefs 0 to 3 and only sector 0. Vertex numbers have no "none"
// value, so 65535 is looked up and fails. Side 0x7FFF lies below the range that may mean none, and
// for a sector only 0xFFFF means none, so 0xFFFE fails too.
TEST_F(MapReadersTest, UnresolvedNumbersEndTheRun) {
  struct Case {
    const char *lump;
    Bytes data;
    const char *text;
  } cases[] = {
      {"LINEDEFS", LinedefRecord(0, 4, 0), "No such vertex number #4"},
      {"LINEDEFS", LinedefRecord(65535, 0, 0), "No such vertex number #65535"},
      {"LINEDEFS", LinedefRecord(0, 1, 4), "No such sidedef number #4"},
      {"LINEDEFS", LinedefRecord(0, 1, 0, 0x7FFF), "No such sidedef number #32767"},
      {"SIDEDEFS", SidedefRecord(1), "No such sector number #1"},
      {"SIDEDEFS", SidedefRecord(0xFFFE), "No such sector number #65534"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    ExpectFatal(RoomWith(c.lump, c.data), c.text);
  }
}

TEST_F(MapReadersTest, MissingSidesAndSectorsAreNone) {
  // With four sidedefs, 0x8000 names none of them and becomes no side, while 0xFFFF is no side at
  // any count.
  Read(RoomWith("LINEDEFS", Records({LinedefRecord(0, 1, 0, 0x8000), LinedefRecord(1, 2, 0xFFFF, 1),
                                     LinedefRecord(2, 3, 2), LinedefRecord(3, 0, 3)})));
  EXPECT_EQ(level().LinedefAt(0)->left_side, nullptr);
  EXPECT_EQ(level().LinedefAt(1)->right_side, nullptr);
  EXPECT_EQ(level().LinedefAt(1)->left_side, level().SidedefAt(1));

  // The sidedef without a sector adds no reference, so the sector counts three of the four. Read
  // starts from a fresh level, so nothing carries over from the load above.
  Read(RoomWith("SIDEDEFS", Records({SidedefRecord(0xFFFF), SidedefRecord(0), SidedefRecord(0),
                                     SidedefRecord(0)})));
  EXPECT_EQ(level().SidedefAt(0)->sector, nullptr);
  EXPECT_EQ(level().SectorAt(0)->ref_count, 3);
}

// A big level names sidedefs past 32767; the vanilla negative numbers still
// mean no side when no such sidedef exists.
TEST_F(MapReadersTest, SideNumbersPast32767NameSidedefsWhenTheyExist) {
  Bytes sides;
  // 40001 records make 40000 the last valid number, and 32768 is then a real sidedef too.
  for (int i = 0; i < 40001; i++) {
    Bytes record = SidedefRecord(0);
    sides.insert(sides.end(), record.begin(), record.end());
  }
  Read(RoomWith({{"LINEDEFS", Records({LinedefRecord(0, 1, 40000, 0x8000), LinedefRecord(1, 2, 1),
                                       LinedefRecord(2, 3, 2), LinedefRecord(3, 0, 3, 0xFFFE)})},
                 {"SIDEDEFS", sides}}));
  EXPECT_EQ(level().LinedefAt(0)->right_side, level().SidedefAt(40000));
  EXPECT_EQ(level().LinedefAt(0)->left_side, level().SidedefAt(32768));

  // The room is back to four sidedefs, so 40000, which named a sidedef above, now resolves to no
  // side.
  Read(RoomWith({{"LINEDEFS", Records({LinedefRecord(0, 1, 0, 40000), LinedefRecord(1, 2, 1),
                                       LinedefRecord(2, 3, 2), LinedefRecord(3, 0, 3, 0xFFFE)})}}));
  EXPECT_EQ(level().LinedefAt(0)->left_side, nullptr);
  EXPECT_EQ(level().LinedefAt(3)->left_side, nullptr);
}

TEST_F(MapReadersTest, DoomFieldsAndDerivedFlags) {
  Read(RoomWith(
      {{"LINEDEFS", Records({LinedefRecord(0, 1, 0, -1, 0x8005, 0, 899),
                             LinedefRecord(1, 2, 1, -1, 1, 0, 900),
                             LinedefRecord(2, 3, 2, 1, 4, 11, 999),  // sidedef 1 also on a special
                             LinedefRecord(3, 0, 3, -1, 1, 0xFFFF, 1000),
                             LinedefRecord(0, 0, 0, -1, 1, 0, -2)})},
       {"SECTORS", Records({SectorRecord(-8, 0xFFFF, std::string("F1\0\0\0\0\0X", 8), "CEIL",
                                         0xFFFF, 0xFFFF, 950),
                            SectorRecord(0, 128, "F", "C", 0, 0, 899)})}}));

  const Sector *s = level().SectorAt(0);
  EXPECT_EQ(s->floor_height, -8);
  // The stored 0xFFFF is -1 as a height, which is signed, but 65535 as a light level or type,
  // which are unsigned.
  EXPECT_EQ(s->ceiling_height, -1);
  EXPECT_EQ(s->light_level, 65535);
  EXPECT_EQ(s->sector_type, 65535);
  EXPECT_EQ(s->tag, 950);
  EXPECT_EQ(s->special_tag, 1);
  EXPECT_EQ(level().SectorAt(1)->special_tag, 0);
  // The length of 8 is given on both sides so that the comparison goes past the zero bytes and
  // covers the final X.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(s->floor_texture), 8),
            std::string("F1\0\0\0\0\0X", 8));

  // The tags are 899, 900, 999, 1000 and -2, so only the two inside 900..999 are marked.
  int keep_whole[] = {0, 1, 1, 0, 0};
  for (int i = 0; i < 5; i++) EXPECT_EQ(level().LinedefAt(i)->keep_whole, keep_whole[i]) << i;
  EXPECT_EQ(level().LinedefAt(0)->flags, 0x8005);
  EXPECT_EQ(level().LinedefAt(0)->is_two_sided, 1);
  EXPECT_EQ(level().LinedefAt(1)->is_two_sided, 0);
  EXPECT_EQ(level().LinedefAt(3)->line_type, 0xFFFF);
  EXPECT_EQ(level().LinedefAt(4)->tag, -2);
  EXPECT_EQ(level().LinedefAt(4)->is_zero_length, 1);
  EXPECT_EQ(level().LinedefAt(3)->is_zero_length, 0);
  EXPECT_EQ(level().VertexAt(0)->ref_count, 4);  // a line from vertex 0 to itself counts twice

  EXPECT_EQ(level().SidedefAt(0)->used_by_special, 0);
  EXPECT_EQ(level().SidedefAt(1)->used_by_special, 1);  // type 0 on line 1, type 11 on line 2
  EXPECT_EQ(level().SidedefAt(1)->ref_count, 2);
  // Type 0xFFFF must be read as unsigned for this: as -1 it would fail the test for a type above
  // zero.
  EXPECT_EQ(level().SidedefAt(3)->used_by_special, 1);
}

TEST_F(MapReadersTest, HexenLayout) {
  Read(RoomWith("LINEDEFS", Records({HexenLinedefRecord(0, 1, 0, 1, 0x0204, 7, {1, 2, 3, 4, 255}),
                                     HexenLinedefRecord(1, 2, 1), HexenLinedefRecord(2, 3, 2),
                                     HexenLinedefRecord(3, 0, 3, 0x8000)})),
       true);
  ASSERT_EQ(level().linedefs.count(), 4);
  const Linedef *line = level().LinedefAt(0);
  EXPECT_EQ(line->flags, 0x0204);
  EXPECT_EQ(line->is_two_sided, 1);
  EXPECT_EQ(line->line_type, 7);
  // This layout has no tag field and its reader sets neither value, so both stay as the new record
  // had them.
  EXPECT_EQ(line->tag, 0);
  EXPECT_EQ(line->keep_whole, 0);
  // The argument 255 must come back as 255 and not -1, since arguments are unsigned bytes.
  int args[] = {1, 2, 3, 4, 255};
  for (int a = 0; a < 5; a++) EXPECT_EQ(line->hexen_args[a], args[a]);
  EXPECT_EQ(line->right_side, level().SidedefAt(0));
  EXPECT_EQ(line->left_side, level().SidedefAt(1));
  EXPECT_EQ(level().SidedefAt(1)->used_by_special, 1);
  EXPECT_EQ(level().LinedefAt(3)->left_side, nullptr);
}

}  // namespace
