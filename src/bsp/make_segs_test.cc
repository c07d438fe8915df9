#include "bsp/make_segs.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "bsp/bsp_fixture_test_util.h"
#include "test_level.h"

using namespace bsp_test;

namespace {

const char *kNoRight = "Warning: Linedef #%d has no right sidedef!\n";

std::string Text(const char *format, int n) {
  char buffer[128];
  snprintf(buffer, sizeof buffer, format, n);
  return buffer;
}

}  // namespace

TEST(MakeSegs, OneSegPerSideRightFirstWithTwinsAndWarnings) {
  TestHost host;
  TestLevel test(host);
  SetGrid(test, 0, 0, 2, 2);
  Sector *a = AddSector(test);
  Sector *b = AddSector(test);
  Vertex *v0 = AddVertex(test, 0, 0);
  Vertex *v1 = AddVertex(test, 100, 0);
  Vertex *v2 = AddVertex(test, 100, 100);
  Linedef *one_sided = AddLine(test, v0, v1, a);
  Linedef *two_sided = AddLine(test, v1, v2, a, b);
  // With no right side it gets one seg, on side 1, which runs against the linedef from v0 to v2.
  Linedef *left_only = AddLine(test, v2, v0, nullptr, b, false, true);
  Linedef *zero = AddLine(test, v0, AddVertex(test, 0.001, 0), nullptr, nullptr, false);
  zero->is_zero_length = 1;
  // Two-sided without a left side would draw a warning and lose the flag, so the flag still being
  // 1 at the end shows that the line was skipped before any check.
  zero->is_two_sided = 1;
  Linedef *bare = AddLine(test, v0, v2, nullptr, nullptr, false);
  // No sides at all: no seg is made, both side warnings are given and the two-sided flag is
  // cleared.
  bare->is_two_sided = 1;
  // A right side without a sector is warned about, but its seg is still made, with a null sector.
  Linedef *no_sector = AddLine(test, v1, v0, nullptr);

  SegBlock *root = MakeSegs(test.bsp, BlockGridArea(test.grid));

  const RecordArray<Seg> &segs = test.bsp.segs;
  // Six linedefs give five segs: one, two and one from the first three, none from the zero-length
  // and bare ones, and one from the last. They follow linedef order, the right side before the
  // left.
  struct Expected {
    Linedef *line;
    int side;
    Vertex *start, *end;
    Sector *sector;
  } expected[] = {
      {one_sided, 0, v0, v1, a}, {two_sided, 0, v1, v2, a}, {two_sided, 1, v2, v1, b},
      {left_only, 1, v0, v2, b}, {no_sector, 0, v1, v0, nullptr},
  };
  ASSERT_EQ(segs.count(), 5);
  for (int i = 0; i < 5; i++) {
    const Seg *seg = segs[i];
    const Expected &e = expected[i];
    EXPECT_EQ(seg->linedef, e.line) << i;
    EXPECT_EQ(seg->origin_linedef, e.line) << i;
    EXPECT_EQ(seg->side, e.side) << i;
    EXPECT_EQ(seg->start_vertex, e.start) << i;
    EXPECT_EQ(seg->end_vertex, e.end) << i;
    EXPECT_EQ(seg->sector, e.sector) << i;
    // Segs start out unnumbered; SortSegsByIndex later relies on a negative number to tell that a
    // seg never reached a subsector.
    EXPECT_EQ(seg->out_index, -1) << i;
    EXPECT_DOUBLE_EQ(seg->p_length, std::hypot(e.end->x - e.start->x, e.end->y - e.start->y)) << i;
    EXPECT_NE(seg->owner_block, nullptr) << i;
  }
  // Twins are linked only when both sides of a linedef gave a seg, and then in both directions.
  EXPECT_EQ(segs[1]->twin, segs[2]);
  EXPECT_EQ(segs[2]->twin, segs[1]);
  EXPECT_EQ(segs[0]->twin, nullptr);
  EXPECT_EQ(segs[3]->twin, nullptr);

  // Warnings come in linedef order, and for the bare line the right side's comes before the
  // left's.
  std::vector<std::string> messages = {
      "Creating Segs...\n",
      Text(kNoRight, left_only->index),
      Text(kNoRight, bare->index),
      Text("Warning: Linedef #%d is 2s but has no left sidedef\n", bare->index),
      Text("Warning: Bad sidedef on linedef #%d (Z_CheckHeap error)\n", no_sector->index),
  };
  EXPECT_EQ(host.messages, messages);
  EXPECT_EQ(test.host.report.serious_warnings(), 4);
  EXPECT_EQ(bare->is_two_sided, 0);
  EXPECT_EQ(zero->is_two_sided, 1);  // skipped entirely
  EXPECT_EQ(two_sided->is_two_sided, 1);
  EXPECT_EQ(host.ticks, 1);

  EXPECT_EQ(root->real_count, 5);
  EXPECT_EQ(root->mini_count, 0);
  std::vector<Seg *> in_blocks = SegsInOrder(root);
  EXPECT_EQ(in_blocks.size(), 5u);
}

// A linedef drawn over another (the same two ends, either way round) makes
// no seg where one already runs along the same edge between the same
// sectors: two would be drawn over each other and no GL subsector could
// list both in its loop. Facing another sector it keeps its seg (that is
// a map the sector divider has to judge), and so does a solid wall over a
// window.
TEST(MakeSegs, ALinedefDrawnOverAnotherMakesNoSecondSegBetweenTheSameSectors) {
  TestHost host;
  host.info.show_minor_warnings = 1;
  TestLevel test(host);
  SetGrid(test, 0, 0, 2, 2);
  Sector *a = AddSector(test);
  Sector *b = AddSector(test);
  Vertex *v0 = AddVertex(test, 0, 0);
  Vertex *v1 = AddVertex(test, 100, 0);
  Linedef *first = AddLine(test, v0, v1, a, b);
  Linedef *again = AddLine(test, v0, v1, a, b);
  Linedef *reversed = AddLine(test, v1, v0, b, a);
  Linedef *other_sector = AddLine(test, v0, v1, b);
  // A solid wall over the window: it must stay solid, to the eye and to
  // sight checks that follow segs.
  Linedef *solid = AddLine(test, v0, v1, a);
  Linedef *special = AddLine(test, v0, v1, a);
  special->line_type = 48;  // a scrolling wall: the game finds it by its segs

  MakeSegs(test.bsp, BlockGridArea(test.grid));

  const RecordArray<Seg> &segs = test.bsp.segs;
  ASSERT_EQ(segs.count(), 5);
  EXPECT_EQ(segs[0]->linedef, first);
  EXPECT_EQ(segs[1]->linedef, first);
  EXPECT_EQ(segs[2]->linedef, other_sector);
  EXPECT_EQ(segs[2]->sector, b);
  EXPECT_EQ(segs[3]->linedef, solid);
  EXPECT_EQ(segs[4]->linedef, special);
  EXPECT_EQ(segs[0]->twin, segs[1]);
  const char *kLiesOn = "Warning: Linedef #%d lies on linedef #0: its %s side makes no seg\n";
  auto lies_on = [&](const Linedef *line, const char *side) {
    char buffer[128];
    snprintf(buffer, sizeof buffer, kLiesOn, line->index, side);
    return std::string(buffer);
  };
  std::vector<std::string> messages = {"Creating Segs...\n", lies_on(again, "right"), lies_on(again, "left"),
                                       lies_on(reversed, "right"), lies_on(reversed, "left")};
  EXPECT_EQ(host.messages, messages);
  EXPECT_EQ(test.host.report.serious_warnings(), 0);
}

TEST(MakeSegs, LaterLinedefsComeFirstInABlockList) {
  TestHost host;
  TestLevel test(host);
  SetGrid(test, 0, 0, 1, 1);
  Sector *a = AddSector(test);
  AddLoop(test, {{0, 0}, {0, 64}, {64, 64}, {64, 0}}, a);
  SegBlock *root = MakeSegs(test.bsp, BlockGridArea(test.grid));
  const RecordArray<Seg> &segs = test.bsp.segs;
  // The list runs opposite to the order of making, so code that walks a block meets the last
  // linedef's seg first.
  EXPECT_EQ(SegsInOrder(root), (std::vector<Seg *>{segs[3], segs[2], segs[1], segs[0]}));
  EXPECT_EQ(segs[0]->owner_block, root);
}

// The limit itself counts as very long: 18000 by 24000 measures exactly 30000 and is warned about,
// while 23999.9 falls just short. With 9999 along both axes the length is about 14141, and
// CheckLength returns before taking the root.
TEST(MakeSegs, OnlyLinesOf30000OrMoreAreVeryLong) {
  TestHost host;
  struct Case {
    double dx, dy;
    bool warned;
  } cases[] = {
      {29999, 0, false}, {30000, 0, true}, {0, -30000, true},
      {9999, 9999, false}, {18000, 24000, true}, {18000, 23999.9, false},
  };
  for (const Case &c : cases) {
    // The host is shared by all the cases, so an earlier warning has to be cleared before
    // counting.
    host.messages.clear();
    TestLevel test(host);
    SetGrid(test, -64, -64, 300, 300);
    Linedef *line = AddLine(test, AddVertex(test, 0, 0), AddVertex(test, c.dx, c.dy), AddSector(test));
    MakeSegs(test.bsp, BlockGridArea(test.grid));
    bool warned = host.CountMessages(
                      Text("Warning: Linedef #%d is VERY long, it may cause problems\n", line->index)) == 1;
    EXPECT_EQ(warned, c.warned) << c.dx << "," << c.dy;
    EXPECT_EQ(test.bsp.segs.count(), 1);  // made all the same
  }
}

// A grid cell is 128 units wide, and each side grows to a power of two on its own: 3 rows are 384
// units and become 512, 5 columns are 640 and become 1024, while 2 rows are 256 and stay so. The
// lower left corner does not move.
TEST(MakeSegs, RootBlockIsSizedFromTheGridInPowersOfTwo) {
  TestHost host;
  TestLevel test(host);
  struct Case {
    int columns, rows, width, height;
  } cases[] = {{1, 3, 128, 512}, {5, 2, 1024, 256}, {4, 1, 512, 128}};
  for (const Case &c : cases) {
    SetGrid(test, -8, 16, c.columns, c.rows);
    SegBlock *root = MakeSegs(test.bsp, BlockGridArea(test.grid));
    EXPECT_EQ(root->x1, -8);
    EXPECT_EQ(root->y1, 16);
    EXPECT_EQ(root->x2, -8 + c.width) << c.columns;
    EXPECT_EQ(root->y2, 16 + c.height) << c.rows;
    RecycleBlock(test.bsp, root);
  }
}

TEST(NumberSameLines, OneNumberPerExactLineInEitherDirection) {
  // A line (deltas and cross offset), and the first line it shares a
  // number with: its own position when none before it is the same line.
  struct Case {
    DividingLine line;
    int same_as;
  };
  auto line = [](double dx, double dy, double cross) {
    DividingLine l{};
    l.delta_x = dx;
    l.delta_y = dy;
    l.cross_offset = cross;
    // The length is part of the key that NumberSameLines compares, so it has to agree with the
    // deltas.
    l.p_length = std::sqrt(dx * dx + dy * dy);
    return l;
  };
  // A key divides the values by the power of two in the longer delta. Deltas 64 and 128 both scale
  // to 1 with cross offset 2, so they match; 96 scales to 1.5 with cross offset 3 and gets its own
  // number. In the same way 3, 4 and -12, -16 both become 0.75, 1 with length 1.25.
  const std::vector<Case> cases = {
      {line(64, 0, 128), 0},    // y = 2 (cross = y x dx), eastwards
      {line(64, 0, 128), 0},    // a second linedef on it, same deltas
      {line(-64, 0, -128), 0},  // the same line westwards
      {line(128, 0, 256), 0},   // the same line, deltas twice as long
      {line(96, 0, 192), 4},    // deltas 1.5 times as long: scored apart
      {line(64, 0, 192), 5},    // a parallel line
      {line(0, -0.0, 0), -1},   // a zero-length linedef's: no seg, no number
      {line(3, 4, 0), 7},
      {line(-3, -4, -0.0), 7},  // -0 and +0 are one cross offset
      {line(-12, -16, 0), 7},
      {line(0, 64, 0), 10},
      {line(-0.0, -64, 0), 10},
  };
  // All cases go in as one list, since same_as is a position in it; adding a case in the middle
  // shifts the numbers after it.
  std::vector<DividingLine> lines;
  for (const Case &c : cases) lines.push_back(c.line);
  NumberSameLines(lines);
  for (size_t i = 0; i < cases.size(); i++) EXPECT_EQ(lines[i].same_line, cases[i].same_as) << "line " << i;
}
