#include "bsp/partition_search.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bsp/bsp_fixture_test_util.h"
#include "bsp/make_segs.h"
#include "driver/host_link.h"
#include "reference_partition.h"
#include "split_mix.h"
#include "test_host.h"
#include "test_level.h"

using namespace bsp_test;

namespace {

constexpr int64_t kNoLimit = std::numeric_limits<int64_t>::max();
constexpr double e = LINE_TOLERANCE;

Linedef *NewLine(TestLevel &test, bool keep_whole) {
  Linedef *line = test.level.AllocLinedef();
  line->keep_whole = keep_whole ? 1 : 0;
  return line;
}

// Linedefs for loose segs, in the test's level (released with it). Segs
// measured against a candidate need a linedef other than the candidate's:
// segs of the candidate's own linedef measure exactly 0.
struct TestLines {
  explicit TestLines(TestLevel &test)
      : candidate(NewLine(test, false)), plain(NewLine(test, false)), keep_whole(NewLine(test, true)) {}
  Linedef *candidate;
  Linedef *plain;
  Linedef *keep_whole;
};

// The L-shaped room of one sector, 128 units across at size 1. Corners run
// clockwise from the bottom-left, so every wall faces inward; `rotation`
// picks the wall the loop starts with, which sets the linedef numbers.
struct LRoom {
  Seg *W, *T, *I1, *I2, *E, *B;
};

LRoom MakeLRoom(TestLevel &test, int rotation, double size = 1) {
  std::vector<Point> corners = {{0, 0}, {0, 128}, {64, 128}, {64, 64}, {128, 64}, {128, 0}};
  for (Point &p : corners) p = {p.x * size, p.y * size};
  std::rotate(corners.begin(), corners.begin() + rotation, corners.end());
  AddLoop(test, corners, AddSector(test));
  MakeSegs(test.bsp, BlockGridArea(test.grid));
  Seg *walls[6];
  for (int i = 0; i < 6; i++) walls[(i + rotation) % 6] = test.bsp.SegAt(i);
  return {walls[0], walls[1], walls[2], walls[3], walls[4], walls[5]};
}

Seg *FirstOf(const SegBlock *root, Seg *a, Seg *b) {
  for (Seg *seg : SegsInOrder(root))
    if (seg == a || seg == b) return seg;
  return nullptr;
}

// The build's scorer on the tree from top.
// The build's scorer on the tree from top, with the default split factor
// unless told otherwise.
int64_t Score(const SegBlock *top, const Seg *candidate, int64_t must_beat = kNoLimit,
              int split_factor = BuildInfo{}.split_factor) {
  SegScan scan;
  scan.Lay(top);
  return scan.Score(candidate, must_beat, split_factor);
}

SegTally Tally(const SegBlock *top, const Seg *candidate) {
  SegScan scan;
  scan.Lay(top);
  SegTally tally;
  EXPECT_TRUE(scan.Tally(candidate, kNoLimit, BuildInfo{}.split_factor, &tally));
  return tally;
}

SegBlock *Root(TestLevel &test) {
  Seg *seg = test.bsp.SegAt(0);
  SegBlock *b = seg->owner_block;
  while (b->parent) b = b->parent;
  return b;
}

}  // namespace

TEST(ChoosePartition, ConvexRoomNeedsNoPartition) {
  TestHost host;
  TestLevel test(host);
  SetGrid(test, 0, 0, 1, 1);
  AddLoop(test, {{0, 0}, {0, 64}, {64, 64}, {64, 0}}, AddSector(test));
  SegBlock *root = MakeSegs(test.bsp, BlockGridArea(test.grid));
  for (Seg *seg : SegsInOrder(root)) EXPECT_EQ(Score(root, seg), -1);
  EXPECT_EQ(ChoosePartition(test.host.progress, test.bsp.split_factor(), root, 0), nullptr);
}

TEST(ChoosePartition, LShapedRoomCutsAtTheInnerCornerFirstInCandidateOrder) {
  TestHost host;
  struct Case {
    int rotation, size, columns;
    const char *expected;  // "I1" or "I2"
  } cases[] = {
      {0, 1, 1, "I2"},  // one leaf block: the last filed wall comes first
      {3, 1, 1, "I1"},
      {0, 4, 4, "I2"},  // both deep in a sub-block, still scored against the whole tree
      {3, 4, 4, "I1"},
      {0, 4, 8, "I2"},  // a root 1024 wide keeps I2 and B itself
      {3, 4, 8, "I2"},  // ... so I2 comes first whatever the filing order
  };
  for (const Case &c : cases) {
    TestLevel test(host);
    SetGrid(test, 0, 0, c.columns, c.columns);
    LRoom room = MakeLRoom(test, c.rotation, c.size);
    SegBlock *root = Root(test);
    for (Seg *wall : {room.W, room.T, room.E, room.B})
      EXPECT_EQ(Score(root, wall), -1);
    EXPECT_EQ(Score(root, room.I1), 800);
    EXPECT_EQ(Score(root, room.I2), 800);
    Seg *chosen = ChoosePartition(test.host.progress, test.bsp.split_factor(), root, 5);
    EXPECT_EQ(chosen, FirstOf(root, room.I1, room.I2));
    EXPECT_EQ(chosen, std::string(c.expected) == "I1" ? room.I1 : room.I2)
        << c.rotation << " " << c.size << " " << c.columns;
  }
}

TEST(ChoosePartition, TwoSidedDividerCostsNothing) {
  TestHost host;
  TestLevel test(host);
  SetGrid(test, 0, 0, 2, 1);
  Sector *west = AddSector(test);
  Sector *east = AddSector(test);
  Vertex *sw = AddVertex(test, 0, 0), *nw = AddVertex(test, 0, 128), *n = AddVertex(test, 128, 128);
  Vertex *ne = AddVertex(test, 256, 128), *se = AddVertex(test, 256, 0), *s = AddVertex(test, 128, 0);
  AddLine(test, sw, nw, west);
  AddLine(test, nw, n, west);
  AddLine(test, n, ne, east);
  AddLine(test, ne, se, east);
  AddLine(test, se, s, east);
  AddLine(test, s, sw, west);
  AddLine(test, s, n, east, west);
  SegBlock *root = MakeSegs(test.bsp, BlockGridArea(test.grid));
  Seg *divider = test.bsp.SegAt(6);
  Seg *twin = test.bsp.SegAt(7);
  for (int i = 0; i < 6; i++) EXPECT_EQ(Score(root, test.bsp.SegAt(i)), -1) << i;
  EXPECT_EQ(Score(root, divider), 0);
  EXPECT_EQ(Score(root, twin), 0);
  EXPECT_EQ(ChoosePartition(test.host.progress, test.bsp.split_factor(), root, 5), FirstOf(root, divider, twin));
}

// The terms of one seg measured against the line x = 0 pointing north
// (its right is east), with split factor 7. The same terms taken away
// leave nothing: a kept tally loses exactly what the seg gave.
TEST(SegScan, CostsOfSplitsAndNearMisses) {
  TestHost host;
  TestLevel test(host);
  TestLines lines(test);
  struct Case {
    const char *name;
    Point a, b;
    Linedef *line;
    int64_t cost;
    int side;  // +1 right, -1 left, 0 split
  } cases[] = {
      {"far split", {-10, 50}, {10, 50}, lines.plain, 700, 0},
      {"split of a line kept whole", {-10, 50}, {10, 50}, lines.keep_whole, 44800, 0},
      {"split of a miniseg", {-10, 50}, {10, 50}, nullptr, 700, 0},
      {"2 beside", {2, 10}, {2, 20}, lines.plain, 2100, +1},
      {"2 beside on the left", {-2, 20}, {-2, 10}, lines.plain, 2100, -1},
      {"split 1 from an end", {-1, 50}, {10, 50}, lines.plain, 700 + 10500, 0},
      {"0.005 and 3", {0.005, 10}, {3, 20}, lines.plain, 544, +1},
      {"0.5 and 2", {0.5, 10}, {2, 20}, lines.plain, 44100, +1},
      {"-2 and -0.5", {-2, 10}, {-0.5, 20}, lines.plain, 44100, -1},
      {"5 and 0", {5, 10}, {0, 20}, lines.plain, 0, +1},
      {"5 and 4", {5, 10}, {4, 20}, lines.plain, 0, +1},
      {"far right, settled", {50, 10}, {60, 20}, lines.plain, 0, +1},
      {"far left miniseg, settled", {-50, 10}, {-60, 20}, nullptr, 0, -1},
      {"just inside and -3: far end decides", {0.0075, 10}, {-3, 20}, lines.plain, 544, -1},
      {"exactly -e and 5", {-e, 10}, {5, 20}, lines.plain, 700 + 183500100, 0},
      {"exactly +e and -5", {e, 10}, {-5, 20}, lines.plain, 700 + 183500100, 0},
      {"split, both ends 4 away", {-4, 10}, {4, 20}, lines.plain, 700, 0},
  };
  Seg *partition = AddSeg(test, {0, 0}, {0, 100}, lines.candidate);
  for (const Case &c : cases) {
    SegBlock *block = AddTopBlock(test, -128, -128, 128, 128);
    Seg *seg = AddSeg(test, c.a, c.b, c.line);
    FileSegInBlock(test.bsp, block, seg);
    SegTally t = Tally(block, partition);
    EXPECT_EQ(t.cost, c.cost) << c.name;
    int real = c.line ? 1 : 0;
    EXPECT_EQ(t.right_real + t.right_mini, c.side > 0 ? 1 : 0) << c.name;
    EXPECT_EQ(t.left_real + t.left_mini, c.side < 0 ? 1 : 0) << c.name;
    EXPECT_EQ(t.right_real + t.left_real, c.side != 0 ? real : 0) << c.name;
    AddSegTerms<-1>(CandidateLine(partition, 7), ScanOf(seg), &t);
    EXPECT_EQ(t.cost, 0) << c.name;
    EXPECT_EQ(t.left_real | t.right_real | t.left_mini | t.right_mini, 0) << c.name;
    RecycleBlock(test.bsp, block);
  }
}

TEST(SegScan, SegsOfTheCandidatesLineAreOnItByDirection) {
  TestHost host;
  TestLevel test(host);
  Linedef line{};
  Seg *partition = AddSeg(test, {0, 0}, {0, 100}, &line);
  // Same linedef but (deliberately) off the line: still measured as 0.
  Seg *same_way = AddSeg(test, {1, 110}, {1, 120}, &line);
  Seg *twin = AddSeg(test, {0, 100}, {0, 0}, &line);
  Seg *crossing_mini = AddSeg(test, {0, 120}, {30, 120}, nullptr, &line);  // a miniseg on the line
  SegBlock *block = AddTopBlock(test, -128, -128, 128, 128);
  for (Seg *s : {partition, same_way, twin, crossing_mini}) FileSegInBlock(test.bsp, block, s);
  SegTally t = Tally(block, partition);
  EXPECT_EQ(t.right_real, 2);
  EXPECT_EQ(t.left_real, 1);
  EXPECT_EQ(t.right_mini, 1);  // zero dot product counts as right
  EXPECT_EQ(t.cost, 0);
}

// Many segs far from the line, in groups settled whole, with a few near it.
TEST(SegScan, GroupsClearOfTheLineCountAsTheirSegsWould) {
  TestHost host;
  TestLevel test(host);
  TestLines lines(test);
  SegBlock *root = AddTopBlock(test, 0, 0, 1024, 1024);
  for (int i = 0; i < 40; i++) {
    FileSegInBlock(test.bsp, root, AddSeg(test, {10.0 + i, 10}, {10.0 + i, 20}, lines.plain));
    FileSegInBlock(test.bsp, root, AddSeg(test, {900.0 + i, 10}, {900.0 + i, 20}, i % 2 ? nullptr : lines.plain));
  }
  FileSegInBlock(test.bsp, root, AddSeg(test, {510, 30}, {510, 40}, lines.plain));  // 2 left of the line
  FileSegInBlock(test.bsp, root, AddSeg(test, {500, 50}, {520, 50}));               // a miniseg split
  Seg *partition = AddSeg(test, {512, 0}, {512, 100}, lines.candidate);
  SegTally t = Tally(root, partition);
  EXPECT_EQ(t.left_real, 41);
  EXPECT_EQ(t.left_mini, 0);
  EXPECT_EQ(t.right_real, 20);
  EXPECT_EQ(t.right_mini, 20);
  EXPECT_EQ(t.cost, 2100 + 700);
}

TEST(SegScan, BalanceAndSlant) {
  TestHost host;
  TestLevel test(host);
  TestLines lines(test);
  struct Case {
    const char *name;
    int left_real, right_real, left_mini, right_mini;
    bool diagonal;
    int64_t cost;
  } cases[] = {
      {"10 left, 4 right", 10, 4, 0, 0, false, 600},
      {"4 left, 10 right", 4, 10, 0, 0, false, 600},
      {"3 minisegs left", 1, 1, 3, 0, false, 150},
      {"diagonal", 1, 1, 0, 0, true, 25},
      {"nothing left", 0, 3, 2, 0, false, -1},
  };
  for (const Case &c : cases) {
    SegBlock *block = AddTopBlock(test, -256, -256, 0, 0);
    // The candidate runs north along x = -128 (or north-east through it)
    // and counts itself on its right.
    Point far = c.diagonal ? Point{-28, -28} : Point{-128, -28};
    Seg *candidate = AddSeg(test, {-128, -128}, far, NewLine(test, false));  // a line of its own each time
    FileSegInBlock(test.bsp, block, candidate);
    // Short segs far north-west (left) or south-east (right) of either line.
    auto add = [&](int count, Point at, Linedef *line) {
      for (int i = 0; i < count; i++)
        FileSegInBlock(test.bsp, block, AddSeg(test, {at.x, at.y + i}, {at.x, at.y + i + 0.5}, line));
    };
    add(c.left_real, {-250, -100}, lines.plain);
    add(c.right_real - 1, {-10, -250}, lines.plain);
    add(c.left_mini, {-250, -100}, nullptr);
    add(c.right_mini, {-10, -250}, nullptr);
    EXPECT_EQ(Score(block, candidate), c.cost) << c.name;
    if (c.cost >= 0) {
      // No seg costs anything here: the balance alone decides the give-up.
      SegScan scan;
      scan.Lay(block);
      SegTally t;
      EXPECT_FALSE(scan.Tally(candidate, c.cost, test.host.info.split_factor, &t)) << c.name;
      EXPECT_TRUE(scan.Tally(candidate, c.cost + 1, test.host.info.split_factor, &t)) << c.name;
    }
    RecycleBlock(test.bsp, block);
  }
}

// Hundreds of segs of every kind strewn over a node, so that the scan's
// groups nest several levels deep and lines pass near, through and clear of
// them: every candidate costs what the plain rule says, is given up at
// exactly that cost (its split penalties and the balance its side counts
// force, both), and is kept just below it with its full tallies.
TEST(SegScan, GivesUpExactlyAtTheCandidatesFullCost) {
  TestHost host;
  TestLevel test(host);
  SplitMix random(12);
  std::vector<Linedef> lines(300);
  for (size_t i = 0; i < lines.size(); i += 9) lines[i].keep_whole = 1;
  SegBlock *root = AddTopBlock(test, 0, 0, 1024, 1024);
  std::vector<const Seg *> segs;
  for (size_t i = 0; i < lines.size(); i++) {
    Point a{static_cast<double>(random.Between(0, 1023)), static_cast<double>(random.Between(0, 1023))};
    Point b{a.x + random.Between(-60, 60), a.y + random.Between(-60, 60)};
    if (b.x == a.x && b.y == a.y) b.x += 1;
    // A quarter are minisegs; some lines come in two collinear pieces.
    Linedef *line = i % 4 == 3 ? nullptr : &lines[i];
    Seg *seg = AddSeg(test, a, b, line, &lines[i]);
    FileSegInBlock(test.bsp, root, seg);
    segs.push_back(seg);
    if (i % 5 == 0) {
      Seg *piece = AddSeg(test, b, {2 * b.x - a.x, 2 * b.y - a.y}, line, &lines[i]);
      FileSegInBlock(test.bsp, root, piece);
      segs.push_back(piece);
    }
  }
  const int factor = test.host.info.split_factor;
  SegScan scan;
  scan.Lay(root);
  int both_sided = 0;
  for (const Seg *candidate : segs) {
    if (!candidate->linedef) continue;
    const int64_t cost = reference_partition::Cost(candidate, segs, factor);
    EXPECT_EQ(scan.Score(candidate, kNoLimit, factor), cost);
    if (cost < 0) continue;
    both_sided++;
    SegTally full, t;
    ASSERT_TRUE(scan.Tally(candidate, kNoLimit, factor, &full));
    EXPECT_FALSE(scan.Tally(candidate, cost, factor, &t)) << cost;
    ASSERT_TRUE(scan.Tally(candidate, cost + 1, factor, &t)) << cost;
    EXPECT_EQ(FinalCost(t, candidate), cost);
    EXPECT_EQ(t.cost, full.cost);
  }
  EXPECT_GT(both_sided, 100);
}

// Factor 10: a far split costs 1000, a seg 3.997 beside the line 1. A
// candidate is given up as soon as its running cost reaches the limit: it
// could no longer cost less.
TEST(SegScan, GivesUpOnlyARunningCostThatReachesTheLimit) {
  TestHost host;
  TestLevel test(host);
  TestLines lines(test);
  EXPECT_EQ(NearPenalty(10, 3.997), 1);
  for (bool near : {true, false}) {
    SegBlock *block = AddTopBlock(test, -128, -128, 128, 128);
    Seg *candidate = AddSeg(test, {0, 0}, {0, 100}, NewLine(test, false));
    // Filed in reverse: the list runs split, near-or-far, candidate, left, left.
    FileSegInBlock(test.bsp, block, AddSeg(test, {-50, 10}, {-50, 20}, lines.plain));
    FileSegInBlock(test.bsp, block, AddSeg(test, {-60, 10}, {-60, 20}, lines.plain));
    FileSegInBlock(test.bsp, block, candidate);
    FileSegInBlock(test.bsp, block, AddSeg(test, {near ? 3.997 : 50, 10}, {near ? 3.997 : 50, 20}, lines.plain));
    FileSegInBlock(test.bsp, block, AddSeg(test, {-10, 50}, {10, 50}, lines.plain));
    const int64_t full = near ? 1001 : 1000;
    EXPECT_EQ(Score(block, candidate, full, 10), -1) << near;
    EXPECT_EQ(Score(block, candidate, full + 1, 10), full) << near;
    SegScan scan;
    scan.Lay(block);
    SegTally t;
    EXPECT_FALSE(scan.Tally(candidate, full, 10, &t)) << near;
    EXPECT_TRUE(scan.Tally(candidate, full + 1, 10, &t)) << near;
    EXPECT_EQ(t.cost, full) << near;
    RecycleBlock(test.bsp, block);
  }
}

TEST(NearPenalty, TruncatesTowardZero) {
  EXPECT_EQ(NearPenalty(7, 3), 544);
  EXPECT_EQ(NearPenalty(7, 2), 2100);
  EXPECT_EQ(NearPenalty(7, 1), 10500);
  EXPECT_EQ(NearPenalty(7, 0.5), 44100);
  EXPECT_EQ(NearPenalty(7, LINE_TOLERANCE), 183500100);
  EXPECT_EQ(NearPenalty(100, LINE_TOLERANCE), 2621430000);  // beyond 32 bits, held exactly
}

// With only minisegs in the tree, every seg is visited for progress and
// none is tried.
TEST(ChoosePartition, ProgressStepsByDepth) {
  TestHost host;
  TestLevel test(host);
  struct Case {
    int segs, depth;
    int up_front;  // steps given before the scan
    int total;     // steps given in all
  } cases[] = {
      {100, 0, 3, 28}, {100, 1, 1, 12}, {100, 3, 0, 3}, {100, 4, 0, 0},
      {28, 0, 0, 28},  {5, 0, 23, 28},  {0, 0, 28, 28},
  };
  for (const Case &c : cases) {
    SegBlock *block = AddTopBlock(test, -128, -128, 128, 128);
    for (int i = 0; i < c.segs; i++) FileSegInBlock(test.bsp, block, AddSeg(test, {0, 1.0 * i}, {1, 1.0 * i}));
    TestHost host;
    HostProgress progress(host.funcs, host.comms);
    progress.BeginFile("", 10);
    progress.EndLevel();
    progress.EndLevel();
    progress.ShowLevelAt(40);
    host.display.clear();
    host.ticks = 0;
    EXPECT_EQ(ChoosePartition(progress, test.bsp.split_factor(), block, c.depth), nullptr);
    // Bar 1 ends at the steps given in all.
    if (c.total > 0) {
      EXPECT_EQ(host.display[host.display.size() - 2],
                "value 1 " + std::to_string(40 + c.total))
          << c.segs << " at depth " << c.depth;
    }
    EXPECT_EQ(host.ticks, c.segs);
    int updates = c.total - c.up_front + (c.up_front > 0 ? 1 : 0);
    ASSERT_EQ(host.display.size(), 2u * updates);
    if (c.up_front > 0) {
      EXPECT_EQ(host.display[0], "value 1 " + std::to_string(40 + c.up_front));
      EXPECT_EQ(host.display[1], "value 2 " + std::to_string(20 + (40 + c.up_front) / 10));
    }
    RecycleBlock(test.bsp, block);
  }
}

TEST(ChoosePartition, ACancelRequestStopsTheScan) {
  TestHost host;
  TestLevel test(host);
  SetGrid(test, 0, 0, 1, 1);
  MakeLRoom(test, 0);
  SegBlock *root = Root(test);
  host.comms.cancel_requested = 1;
  EXPECT_EQ(ChoosePartition(test.host.progress, test.bsp.split_factor(), root, 5), nullptr);
  EXPECT_EQ(host.ticks, 1);  // from MakeSegs only
}

namespace {

// A host that asks to cancel at a given tick.
struct CancellingHost : TestHost {
  CancellingHost() { funcs.tick = Tick; }
  static void Tick(void *context) {
    auto &host = static_cast<CancellingHost &>(*static_cast<TestHost *>(context));
    if (--host.ticks_before_cancel == 0) host.comms.cancel_requested = 1;
  }
  int ticks_before_cancel = 0;
};

}  // namespace

// The large L-shaped room on a 1024 root: the root's own list is B then
// I2, and the other walls lie in sub-blocks.
TEST(ChoosePartition, ACancelDuringTheScanKeepsWhatWasFoundBefore) {
  CancellingHost host;
  TestLevel test(host);
  SetGrid(test, 0, 0, 8, 8);
  LRoom room = MakeLRoom(test, 0, 4);
  SegBlock *root = Root(test);
  ASSERT_EQ(root->seg_list, room.B);
  ASSERT_EQ(room.B->next_seg, room.I2);

  struct Case {
    int cancel_at_tick;
    Seg *expected;
  } cases[] = {
      {1, nullptr},  // B tried, then the root's own list stops with none
      {2, room.I2},  // I2 tried; each sub-block stops at its first seg
  };
  for (const Case &c : cases) {
    host.comms.cancel_requested = 0;
    host.ticks_before_cancel = c.cancel_at_tick;
    EXPECT_EQ(ChoosePartition(test.host.progress, test.bsp.split_factor(), root, 5), c.expected) << c.cancel_at_tick;
    EXPECT_EQ(host.ticks_before_cancel, 0) << "ticks after the request";
  }
}
