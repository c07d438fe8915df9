/*
 * Checks the blockmap steps singly and chained through BuildBlockmap, against exact blocks, words
 * and bytes. Lines come from MakeLines or go straight into a block through BlockAdd; the grid
 * comes from SetupBlockGrid or SetGrid. MakeLines replaces the whole level, grid included, so a
 * grid has to be set up after it. The host collects the messages, warning counts and fatal text
 * that the checks read.
 */
#include "blockmap/blockmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "blockmap/block_grid.h"
#include "blockmap/block_lists.h"
#include "blockmap/blockmap_writer.h"
#include "level/level.h"
#include "test_host.h"
#include "wad/level_lumps.h"
#include "wad/wad_reader.h"
#include "wad_fixture.h"
#include "test_wad.h"

namespace {

struct Line {
  double x1, y1, x2, y2;
};

class Blockmap : public ::testing::Test {
 protected:
  TestLevel &test() { return *level_; }
  void StartAgain() {
    // The old level is destroyed here, so references taken from test() before this call dangle.
    level_ = std::make_unique<TestLevel>(host, wad.level() ? wad.level()->lumps : nullptr);
  }

  // Fills a fresh level (on the loaded level's lumps, if any) with one
  // linedef per entry, numbered in order.
  void MakeLines(const std::vector<Line> &lines) {
    StartAgain();
    for (const Line &l : lines) {
      Vertex *a = test().level.AllocVertex();
      a->x = l.x1;
      a->y = l.y1;
      Vertex *b = test().level.AllocVertex();
      b->x = l.x2;
      b->y = l.y2;
      Linedef *line = test().level.AllocLinedef();
      line->start_vertex = a;
      line->end_vertex = b;
      line->index = test().level.linedefs.count() - 1;
      // Both differences must be under 1/128, about 0.0078, so a line from x 7 to 7.001 counts as
      // zero length.
      line->is_zero_length = std::fabs(l.x1 - l.x2) < 1.0 / 128 && std::fabs(l.y1 - l.y2) < 1.0 / 128;
    }
  }

  void SetGrid(int origin_x, int origin_y, int columns, int rows) {
    BlockGrid &grid = test().grid;
    grid.origin_x = origin_x;
    grid.origin_y = origin_y;
    grid.columns = columns;
    grid.rows = rows;
    grid.total_blocks = columns * rows;
    // Clearing before resizing leaves every entry null; resizing alone would keep the lists of an
    // earlier case.
    grid.block_lists.clear();
    grid.block_lists.resize(static_cast<size_t>(grid.total_blocks));
  }

  // The blocks that hold a list, in block number order.
  std::set<int> FilledBlocks() {
    std::set<int> filled;
    const BlockGrid &grid = test().grid;
    for (int b = 0; b < grid.total_blocks; b++)
      if (grid.block_lists[static_cast<size_t>(b)]) filled.insert(b);
    return filled;
  }

  // The steps of BuildBlockmap up to the lump itself, on the current grid.
  std::vector<uint16_t> ListAndMerge() {
    // Expects the grid's size to be set already. Truncation is left out, and the lists stay on the
    // grid afterwards, so tests can look at them.
    BlockGrid &grid = test().grid;
    grid.block_lists.clear();
    grid.block_lists.resize(static_cast<size_t>(grid.total_blocks));
    for (const Linedef *line : test().level.linedefs)
      if (!line->is_zero_length) AddLineToBlocks(test().grid, *line);
    MergeDuplicateBlocks(test().grid, host.report, host.progress);
    return BlockmapWords(test().grid);
  }

  TestHost host;
  TestWad wad{host};

 private:
  // Declared after host and wad, so it is built after them and destroyed before them; it is made
  // from the host and, after StartAgain, may use the wad's lumps.
  std::unique_ptr<TestLevel> level_ = std::make_unique<TestLevel>(host);
};

// The low corner (-13,5) goes down to multiples of 8, (-16,0). From there the lines reach 316
// units east and 260 north, each more than two blocks of 128, which takes three columns and three
// rows.
TEST_F(Blockmap, GridCoversTheLinesFromAMultipleOfEight) {
  MakeLines({{-13, 5, 300, 260}, {300, 260, 100, 100}});
  SetupBlockGrid(test().grid, test().level, host.report);
  EXPECT_EQ(host.AllMessages(), "Map goes from (-13,5) to (300,260)\n");
  const BlockGrid &grid = test().grid;
  EXPECT_EQ(grid.origin_x, -16);
  EXPECT_EQ(grid.origin_y, 0);
  EXPECT_EQ(grid.columns, 3);
  EXPECT_EQ(grid.rows, 3);
  EXPECT_EQ(grid.total_blocks, 9);
}

TEST_F(Blockmap, BoundsRoundOutwardAndSkipZeroLengthLines) {
  // Were the zero-length line counted, both minimums would be -500. Rounding outward takes -3.5 to
  // -4, where truncation would give -3.
  MakeLines({{10.5, -3.5, 50, 40}, {-500, -500, -500, -500}});
  BBox box = FindLineBounds(test().level);
  EXPECT_EQ(box.min_x, 10);
  EXPECT_EQ(box.min_y, -4);
  EXPECT_EQ(box.max_x, 50);
  EXPECT_EQ(box.max_y, 40);
}

TEST_F(Blockmap, LevelWithOnlyZeroLengthLinesStopsTheRun) {
  MakeLines({{5, 5, 5, 5}, {7, 7, 7.001, 7}});
  EXPECT_FATAL(host, SetupBlockGrid(test().grid, test().level, host.report));
  EXPECT_NE(host.fatal.find("no usable linedefs"), std::string::npos);
}

// 210 x 210 is 44100 blocks, just over the limit. Of the 26 columns dropped, 13 go on each side,
// which moves the origin by 13 * 128 = 1664; the rows work the same way.
TEST_F(Blockmap, LargeGridIsTruncatedAroundItsCentre) {
  SetGrid(0, 0, 210, 210);
  TruncateBlockGrid(test().grid, 44000, host.report);
  const BlockGrid &grid = test().grid;
  EXPECT_EQ(grid.columns, 184);
  EXPECT_EQ(grid.rows, 184);
  EXPECT_EQ(grid.total_blocks, 184 * 184);
  EXPECT_EQ(grid.origin_x, 1664);
  EXPECT_EQ(grid.origin_y, 1664);
  EXPECT_EQ(host.AllMessages(), "Warning: Blockmap too large!  Truncated to 184x184 blocks\n");
  EXPECT_EQ(host.report.serious_warnings(), 1);

  SetGrid(0, 0, 200, 220);  // exactly at the limit: unchanged
  TruncateBlockGrid(test().grid, 44000, host.report);
  EXPECT_EQ(test().grid.total_blocks, 44000);
  EXPECT_EQ(host.report.serious_warnings(), 1);
}

struct TouchCase {
  const char *what;
  int origin_x, origin_y, columns, rows;
  Line line;
  std::set<int> blocks;
};

// Blocks number row * 3 + column in the 3x3 cases. The line from (0,256) to (256,0) meets
// (128,128), the first point of block 4, and its ends lie in blocks 6 and 2. One unit lower it
// passes between (127,127) and (128,128), missing blocks 0 and 4. Left of or below the grid, an
// offset of -127 still counts as column or row 0, while -128 is outside.
TEST_F(Blockmap, LinesAreListedInTheBlocksTheyTouch) {
  const TouchCase cases[] = {
      {"vertical at +128 is column 1 only", 0, 0, 3, 3, {128, 10, 128, 100}, {1}},
      {"vertical at +127 is column 0 only", 0, 0, 3, 3, {127, 10, 127, 100}, {0}},
      {"inside one block", 0, 0, 3, 3, {130, 130, 200, 200}, {4}},
      {"through a corner point", 0, 0, 3, 3, {0, 256, 256, 0}, {1, 2, 3, 4, 6}},
      {"missing two corner regions", 0, 0, 3, 3, {0, 255, 255, 0}, {1, 3}},
      {"steep diagonal", 0, 0, 3, 3, {0, 0, 383, 383}, {0, 4, 8}},
      {"fractions are truncated", 0, 0, 3, 3, {127.9, 10, 127.9, 100}, {0}},
      {"left of the grid by less than a block", 1000, 0, 2, 2, {873, 10, 950, 10}, {0}},
      {"left of the grid by a whole block", 1000, 0, 2, 2, {850, 10, 872, 10}, {}},
      {"below the grid by less than a block", 0, 1000, 2, 2, {140, 880, 140, 990}, {1}},
      {"below the grid by a whole block", 0, 1000, 2, 2, {140, 800, 140, 872}, {}},
      {"right of the grid", 0, 0, 2, 2, {300, 10, 400, 10}, {}},
      {"partly outside is clamped", 0, 0, 2, 2, {-300, 10, 400, 10}, {0, 1}},
  };
  for (const TouchCase &c : cases) {
    SCOPED_TRACE(c.what);
    MakeLines({c.line});
    SetGrid(c.origin_x, c.origin_y, c.columns, c.rows);
    AddLineToBlocks(test().grid, *test().level.LinedefAt(0));
    EXPECT_EQ(FilledBlocks(), c.blocks);
    // A line appears once in each block it touches, however much of the block it crosses.
    for (int b : FilledBlocks()) EXPECT_EQ(test().grid.block_lists[static_cast<size_t>(b)]->line_count, 1);
  }
}

TEST_F(Blockmap, WorkedExampleGivesTheExactWords) {
  MakeLines({{0, 0, 100, 0}, {100, 0, 200, 0}});
  SetupBlockGrid(test().grid, test().level, host.report);
  BlockGrid &grid = test().grid;
  // BuildBlockmap normally sizes the lists; calling the steps directly means doing it before the
  // first line is added.
  grid.block_lists.resize(2);
  AddLineToBlocks(test().grid, *test().level.LinedefAt(0));
  AddLineToBlocks(test().grid, *test().level.LinedefAt(1));
  EXPECT_EQ(grid.block_lists[0]->hash, 0x3413);
  EXPECT_EQ(grid.block_lists[1]->hash, 0x2340);
  MergeDuplicateBlocks(test().grid, host.report, host.progress);
  EXPECT_EQ(BlockmapWords(test().grid), (std::vector<uint16_t>{0, 0, 2, 1, 11, 8, 0x0000, 0xFFFF, 0x0000, 1,
                                                    0xFFFF, 0x0000, 0, 1, 0xFFFF}));
  // One list per block would take 13 words. The empty list is written even with no block using it,
  // making 15, and the figure stays at 0 instead of going negative.
  EXPECT_EQ(grid.compression_percent, 0);
}

TEST_F(Blockmap, BuildStoresTheLumpLittleEndianAndReleasesTheLists) {
  // The loaded level supplies the lumps that MakeLines carries over to the fresh level, which
  // Store and Find need.
  ASSERT_TRUE(LoadFixtureLevel(wad, SquareRoom()));
  // The third line is 0.002 long, so it is skipped and its number 2 appears nowhere in the lump.
  MakeLines({{0, 0, 100, 0}, {100, 0, 200, 0}, {150, 50, 150.002, 50}});
  SetupBlockGrid(test().grid, test().level, host.report);
  test().Store("BLOCKMAP", BuildBlockmap(test().grid, test().level, host.info.blockmap_limit,
                                         host.report, host.progress));
  const Lump *lump = test().lumps->Find("BLOCKMAP");
  ASSERT_NE(lump, nullptr);
  EXPECT_EQ(lump->data, (std::vector<uint8_t>{0, 0, 0, 0, 2, 0, 1, 0, 11, 0, 8, 0, 0, 0, 0xFF, 0xFF, 0, 0,
                                              1, 0, 0xFF, 0xFF, 0, 0, 0, 0, 1, 0, 0xFF, 0xFF}));
  EXPECT_EQ(host.messages.back(), "Completed blockmap building (compression: 0%)\n");
  EXPECT_GE(host.ticks, 1);
  EXPECT_TRUE(test().grid.block_lists.empty());
  EXPECT_TRUE(test().grid.list_offsets.empty());
}

TEST_F(Blockmap, IdenticalListsAreWrittenOnceAndEmptyBlocksShareOneList) {
  // Blocks 0 and 1 both hold line 0, block 5 holds line 1, the rest are empty.
  MakeLines({{0, 0, 200, 0}, {300, 130, 300, 250}});
  SetupBlockGrid(test().grid, test().level, host.report);
  ASSERT_EQ(test().grid.total_blocks, 6);
  // Blocks 2, 3 and 4 point at the empty list at word 10, right after four header words and six
  // offsets. The 25 unshared words are those 10, three lists of 3 and three empty lists of 2;
  // saving 7 of them gives 28%.
  EXPECT_EQ(ListAndMerge(), (std::vector<uint16_t>{0, 0, 3, 2, 15, 15, 10, 10, 10, 12, 0x0000, 0xFFFF,
                                                   0x0000, 1, 0xFFFF, 0x0000, 0, 0xFFFF}));
  // One list per block would take 25 words; 18 are written.
  EXPECT_EQ(test().grid.compression_percent, 28);
}

TEST_F(Blockmap, ListsOrderByCountThenUnsignedHashThenLumpBytes) {
  // Each entry fills blocks 0 and 1 with these line numbers and compares them.
  struct OrderCase {
    const char *what;
    std::vector<int> a, b;
    int sign;
  };
  const OrderCase cases[] = {
      {"both empty", {}, {}, 0},
      {"empty first", {}, {5}, -1},
      {"fewer lines first", {5}, {1, 2}, -1},
      {"hash taken unsigned", {0xF000}, {0}, 1},
      // Equal hashes; numerically 0x100 > 0x1, but its low byte is smaller.
      {"low byte first", {0x100, 0x10}, {0x1, 0x1000}, -1},
      {"equal lists", {3, 4}, {3, 4}, 0},
  };
  for (const OrderCase &c : cases) {
    SCOPED_TRACE(c.what);
    SetGrid(0, 0, 2, 1);
    for (int n : c.a) BlockAdd(test().grid, 0, n);
    for (int n : c.b) BlockAdd(test().grid, 1, n);
    int result = CompareBlockLists(test().grid, 0, 1);
    // Only the sign of the result is checked, not its size. The reversed call must give the
    // opposite sign, as a sort needs a consistent order.
    EXPECT_EQ((result > 0) - (result < 0), c.sign);
    int reverse = CompareBlockLists(test().grid, 1, 0);
    EXPECT_EQ((reverse > 0) - (reverse < 0), -c.sign);
  }
}

TEST_F(Blockmap, ListsGrowPastTheirFirstAllocation) {
  SetGrid(0, 0, 1, 1);
  for (int n = 0; n < 100; n++) BlockAdd(test().grid, 0, n);
  // line_count is the length of the list; lines may have spare room up to capacity, so its own
  // size is no measure.
  const BlockList &list = *test().grid.block_lists[0];
  EXPECT_EQ(list.line_count, 100);
  EXPECT_EQ(list.capacity, 128);
  for (int n = 0; n < 100; n++) EXPECT_EQ(list.lines[static_cast<size_t>(n)], n);
}

TEST_F(Blockmap, BadBlockNumberIsAnInternalError) {
  // Valid numbers are 0 and 1, so 2 is the first one past the end.
  SetGrid(0, 0, 2, 1);
  EXPECT_FATAL(host, BlockAdd(test().grid, 2, 0));
  EXPECT_EQ(host.fatal, "\nINTERNAL ERROR: *** BlockAdd: bad block number 2 ***\n\n");
  EXPECT_FATAL(host, BlockAdd(test().grid, -1, 0));
}

TEST_F(Blockmap, OverflowWarnsAndAWrappedOffsetStillCountsAsGiven) {
  // Two lists of equal length: the second is written at word 8 + 65526 + 2,
  // which is 65536 and wraps to 0 in the lump.
  SetGrid(0, 0, 2, 1);
  const int n = 65526;
  for (int i = 0; i < n; i++) BlockAdd(test().grid, 0, i);
  // Shifting the numbers by one keeps the lists different, so they are not merged. The highest,
  // 65526, still fits a word and stays clear of the 0xFFFF end mark.
  for (int i = 0; i < n; i++) BlockAdd(test().grid, 1, i + 1);
  MergeDuplicateBlocks(test().grid, host.report, host.progress);
  EXPECT_EQ(host.CountMessages("Warning: Blockmap has OVERFLOWED!  May cause problems or even crash\n"), 1);
  std::vector<uint16_t> words = BlockmapWords(test().grid);
  EXPECT_EQ(words.size(), 8u + 2 * (n + 2));
  // The order of two equally long lists rests on their hashes, so the test accepts either block at
  // word 8.
  EXPECT_EQ(std::set<int>({words[4], words[5]}), std::set<int>({8, 0}));
}

TEST_F(Blockmap, OffsetNeverGivenIsAnInternalError) {
  SetGrid(0, 0, 2, 1);
  MergeDuplicateBlocks(test().grid, host.report, host.progress);
  // Merging gave both empty blocks an offset; taking one back shows that the writer checks each
  // block, not just the first.
  test().grid.list_offsets[1] = kOffsetNotSet;
  EXPECT_FATAL(host, BlockmapWords(test().grid));
  EXPECT_EQ(host.fatal, "\nINTERNAL ERROR: *** WriteBlockmap: offset 1 not set. ***\n\n");
}

}  // namespace
