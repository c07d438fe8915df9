/*
 * Checks the level tiler on square rooms whose numbers can be worked out by hand, and the WAD
 * writer and reader by a round trip. Room builds levels of four vertices, lines and sidedefs and
 * one sector, so copy c of a tiled result begins at vertex and linedef 4 * c, which is how
 * CopyBounds is told where a copy lies. The DoomLevelIo tests use a temporary file with the
 * process id in its name, so runs side by side do not collide.
 */
#include "level_tiler.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "doom_level_io.h"

namespace {

// STARTAN3 takes up all eight characters of a Doom texture name, so it is spelt letter by letter;
// a string literal would bring a ninth, the ending null.
DoomSidedef Side(int sector) {
  return {0, 0, {'-'}, {'-'}, {'S', 'T', 'A', 'R', 'T', 'A', 'N', '3'}, sector};
}

// A square room of one sector, clockwise so that its lines face inwards,
// with the given things.
DoomLevel Room(int x, int y, int size, std::vector<DoomThing> things = {{32, 32, 0, 1, 7}}) {
  DoomLevel room;
  room.vertices = {{x, y}, {x, y + size}, {x + size, y + size}, {x + size, y}};
  for (int i = 0; i < 4; i++) {
    room.linedefs.push_back({i, (i + 1) % 4, 1, 0, 0, {i, kNoSide}});
    room.sidedefs.push_back(Side(0));
  }
  room.sectors.resize(1);
  room.sectors[0].fill(0);
  // Things are given relative to the room's lower left corner. The vector is a copy, so the
  // caller's list stays unmoved.
  for (DoomThing &t : things) {
    t.x += x;
    t.y += y;
  }
  room.things = things;
  return room;
}

struct Bounds {
  int min_x, min_y, max_x, max_y;
};

// Needs a count of at least 1 and a range inside level.vertices; a count of 0 returns the inverted
// starting box.
Bounds CopyBounds(const DoomLevel &level, size_t first_vertex, size_t count) {
  Bounds b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (size_t v = first_vertex; v < first_vertex + count; v++) {
    b.min_x = std::min(b.min_x, level.vertices[v].x);
    b.max_x = std::max(b.max_x, level.vertices[v].x);
    b.min_y = std::min(b.min_y, level.vertices[v].y);
    b.max_y = std::max(b.max_y, level.vertices[v].y);
  }
  return b;
}

TEST(LevelTiler, RenumbersEveryCopyAfterThePreviousOnes) {
  DoomLevel small = Room(0, 0, 128), large = Room(-500, 100, 512);
  DoomLevel tiled;
  std::string error;
  ASSERT_TRUE(TileLevels({&small, &large, &small}, TileLimits(), tiled, error)) << error;
  ASSERT_EQ(tiled.vertices.size(), 12u);
  ASSERT_EQ(tiled.linedefs.size(), 12u);
  ASSERT_EQ(tiled.sidedefs.size(), 12u);
  ASSERT_EQ(tiled.sectors.size(), 3u);
  for (int copy = 0; copy < 3; copy++)
    for (int i = 0; i < 4; i++) {
      const DoomLinedef &line = tiled.linedefs[4 * copy + i];
      // For the last line of the third copy (copy 2, i 3) these expect start 11, end 8, sidedef 11
      // and sector 2.
      EXPECT_EQ(line.start, 4 * copy + i);
      EXPECT_EQ(line.end, 4 * copy + (i + 1) % 4);
      EXPECT_EQ(line.side[0], 4 * copy + i);
      EXPECT_EQ(line.side[1], kNoSide);
      EXPECT_EQ(tiled.sidedefs[4 * copy + i].sector, copy);
    }
  // Each copy keeps its shape, moved by a multiple of 64 so that flats stay
  // aligned, and no two copies' boxes touch.
  std::vector<Bounds> boxes;
  for (int copy = 0; copy < 3; copy++) {
    const DoomLevel &source = copy == 1 ? large : small;
    int dx = tiled.vertices[4 * copy].x - source.vertices[0].x;
    int dy = tiled.vertices[4 * copy].y - source.vertices[0].y;
    // Centring makes some offsets negative, but the remainder of a negative multiple of 64 is
    // still 0: the first copy moves by -320 and -384.
    EXPECT_EQ(dx % 64, 0);
    EXPECT_EQ(dy % 64, 0);
    for (int i = 0; i < 4; i++) {
      EXPECT_EQ(tiled.vertices[4 * copy + i].x, source.vertices[i].x + dx);
      EXPECT_EQ(tiled.vertices[4 * copy + i].y, source.vertices[i].y + dy);
    }
    boxes.push_back(CopyBounds(tiled, 4 * copy, 4));
  }
  for (int a = 0; a < 3; a++)
    for (int b = a + 1; b < 3; b++) {
      bool apart = boxes[a].max_x < boxes[b].min_x || boxes[b].max_x < boxes[a].min_x ||
                   boxes[a].max_y < boxes[b].min_y || boxes[b].max_y < boxes[a].min_y;
      EXPECT_TRUE(apart) << "copies " << a << " and " << b << " touch";
    }
}

TEST(LevelTiler, KeepsThePlayerStartsOfTheFirstCopyOnly) {
  std::vector<DoomThing> things = {{10, 10, 0, 1, 7}, {20, 10, 0, 2, 7}, {30, 10, 0, 3004, 7},
                                   {40, 10, 0, 11, 7}, {50, 10, 0, 11, 7}};
  DoomLevel room = Room(0, 0, 256, things);
  DoomLevel tiled;
  std::string error;
  TileLimits limits;
  // Three copies offer six deathmatch starts; a limit of 3 keeps both from the first copy and one
  // from the second.
  limits.max_deathmatch_starts = 3;
  ASSERT_TRUE(TileLevels({&room, &room, &room}, limits, tiled, error)) << error;
  int player1 = 0, player2 = 0, monsters = 0, deathmatch = 0;
  for (const DoomThing &t : tiled.things) {
    player1 += t.type == 1;
    player2 += t.type == 2;
    monsters += t.type == 3004;
    deathmatch += t.type == 11;
  }
  EXPECT_EQ(player1, 1);
  EXPECT_EQ(player2, 1);
  EXPECT_EQ(monsters, 3);
  EXPECT_EQ(deathmatch, 3);
  // The things move with their copy: the first copy's player start stays
  // inside the first copy's room.
  Bounds first = CopyBounds(tiled, 0, 4);
  // Things keep their order, so entry 0 is the first copy's player 1 start, 10 units in from the
  // corner.
  EXPECT_EQ(tiled.things[0].x, first.min_x + 10);
  EXPECT_EQ(tiled.things[0].y, first.min_y + 10);
}

TEST(LevelTiler, LaterCopiesShareSidedefsPastTheLimit) {
  DoomLevel room = Room(0, 0, 128), other = Room(0, 0, 64);
  TileLimits limits;
  // The first two rooms use 8 of the 9 sidedefs. The third would make 12, so its lines point back
  // at sidedefs 0 to 3.
  limits.max_sidedefs = 9;
  DoomLevel tiled;
  std::string error;
  ASSERT_TRUE(TileLevels({&room, &other, &room}, limits, tiled, error)) << error;
  EXPECT_EQ(tiled.sidedefs.size(), 8u);
  EXPECT_EQ(tiled.sectors.size(), 2u);
  ASSERT_EQ(tiled.linedefs.size(), 12u);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(tiled.linedefs[8 + i].side[0], i) << "the third copy uses the first one's sides";
    EXPECT_EQ(tiled.linedefs[8 + i].start, 8 + i) << "but vertices of its own";
  }
  // A copy with no earlier copy of its own level cannot share.
  EXPECT_FALSE(TileLevels({&room, &room, &other}, limits, tiled, error));
  EXPECT_NE(error.find("sidedefs"), std::string::npos) << error;
}

TEST(LevelTiler, RefusesWhatTheDoomFormatCannotHold) {
  // One copy is centred to x -19936..20064 and fits. With two side by side the first vertex lands
  // at x = -40032.
  DoomLevel wide = Room(-20000, 0, 40000);
  DoomLevel tiled;
  std::string error;
  EXPECT_TRUE(TileLevels({&wide}, TileLimits(), tiled, error)) << error;
  EXPECT_FALSE(TileLevels({&wide, &wide}, TileLimits(), tiled, error));
  EXPECT_NE(error.find("-32768..32767"), std::string::npos) << error;
  EXPECT_FALSE(TileLevels({}, TileLimits(), tiled, error));
}

TEST(DoomLevelIo, WritesALevelThatReadsBackTheSame) {
  DoomLevel room = Room(-64, 32, 256, {{16, 16, 90, 1, 7}, {48, 48, 180, 3001, 12}});
  // Special 11 and tag 7 differ, so a swap of the two fields would show, and side 1 makes the line
  // two-sided.
  room.linedefs[2] = {2, 3, 4, 11, 7, {2, 1}};
  room.sidedefs[1].x_offset = -3;
  room.sectors[0][25] = 0x12;
  std::string path = ::testing::TempDir() + "tarvik_tile_io_" + std::to_string(getpid()) + ".wad";
  std::string error;
  ASSERT_TRUE(WriteDoomLevelWad(path, "MAP07", room, error)) << error;
  DoomLevel back;
  ASSERT_TRUE(ReadDoomLevel(path, "MAP07", back, error)) << error;
  EXPECT_FALSE(ReadDoomLevel(path, "MAP08", back, error));
  // Read again so that the checks below do not depend on what the failed MAP08 read left in back.
  ASSERT_TRUE(ReadDoomLevel(path, "MAP07", back, error)) << error;
  // Removed before the checks, so that a failing ASSERT below does not leave the file behind.
  std::remove(path.c_str());
  ASSERT_EQ(back.things.size(), 2u);
  EXPECT_EQ(back.things[1].x, -64 + 48);
  EXPECT_EQ(back.things[1].angle, 180);
  EXPECT_EQ(back.things[1].flags, 12);
  EXPECT_EQ(back.linedefs[2].special, 11);
  EXPECT_EQ(back.linedefs[2].tag, 7);
  EXPECT_EQ(back.linedefs[2].side[1], 1);
  EXPECT_EQ(back.sidedefs[1].x_offset, -3);
  EXPECT_EQ(back.sidedefs[1].middle, room.sidedefs[1].middle);
  EXPECT_EQ(back.vertices[2].x, 192);
  EXPECT_EQ(back.sectors[0], room.sectors[0]);
}

TEST(DoomLevelIo, RefusesNumbersOutsideTheirFields) {
  std::string path = ::testing::TempDir() + "tarvik_tile_bad_" + std::to_string(getpid()) + ".wad";
  std::string error;
  // The right-hand vertices lie at 32700 + 128 = 32828, past 32767.
  DoomLevel far = Room(32700, 0, 128);
  EXPECT_FALSE(WriteDoomLevelWad(path, "MAP01", far, error));
  EXPECT_NE(error.find("-32768..32767"), std::string::npos) << error;
  DoomLevel dangling = Room(0, 0, 128);
  dangling.sidedefs[0].sector = 1;
  EXPECT_FALSE(WriteDoomLevelWad(path, "MAP01", dangling, error));
  EXPECT_NE(error.find("sector"), std::string::npos) << error;
  // If neither write created the file, std::remove only returns an error, which is ignored.
  std::remove(path.c_str());
}

}  // namespace
