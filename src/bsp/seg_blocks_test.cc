/*
 * Checks the block tree on small hand-made trees: where filing puts a seg and which blocks it
 * makes, how counts run up through the parents, the order of lists and of recycled blocks, the
 * side of a line a block falls on, and how bounds round. Every test builds its own host and level,
 * so no blocks or counts carry over between them. A seg added with a linedef counts as real, one
 * without as a miniseg.
 */
#include "bsp/seg_blocks.h"

#include <cmath>

#include <gtest/gtest.h>

#include "bsp/bsp_fixture_test_util.h"
#include "test_level.h"

using namespace bsp_test;

namespace {

// A block's corners as a plain value, so that whole boxes can be compared in one expectation and
// printed when it fails.
struct Box {
  int x1, y1, x2, y2;
  bool operator==(const Box &) const = default;
};

Box BoxOf(const SegBlock *b) { return {b->x1, b->y1, b->x2, b->y2}; }

std::ostream &operator<<(std::ostream &out, const Box &b) {
  return out << "(" << b.x1 << "," << b.y1 << ")-(" << b.x2 << "," << b.y2 << ")";
}


}  // namespace

// The square top is halved across x, then the tall half across y, and so on by turns: 1024 by
// 1024, 512 by 1024, 512 by 512, 256 by 512, and at last 256 by 256, which is a leaf.
TEST(FileSegInBlock, SmallSegDescendsToItsLeafCountingOnTheWay) {
  TestHost host;
  TestLevel test(host);
  Linedef line;  // any linedef makes a seg real
  SegBlock *root = AddTopBlock(test, 0, 0, 1024, 1024);
  Seg *seg = AddSeg(test, {10, 10}, {20, 20}, &line);
  FileSegInBlock(test.bsp, root, seg);

  // The walk climbs from the holder to the root, so each box is put in front to make the chain
  // read downwards.
  std::vector<Box> chain;
  for (SegBlock *b = seg->owner_block; b; b = b->parent) {
    chain.insert(chain.begin(), BoxOf(b));
    EXPECT_EQ(b->real_count, 1);
    EXPECT_EQ(b->mini_count, 0);
  }
  std::vector<Box> expected = {
      {0, 0, 1024, 1024}, {0, 0, 512, 1024}, {0, 0, 512, 512}, {0, 0, 256, 512}, {0, 0, 256, 256}};
  EXPECT_EQ(chain, expected);
  EXPECT_EQ(seg->owner_block->seg_list, seg);
  EXPECT_EQ(root->seg_list, nullptr);
  EXPECT_EQ(root->children[1], nullptr);  // sub-blocks only where segs go
}

// The middle is x = 512, with one end at 500 and the other at 520, so the root itself holds the
// seg and no child is made.
TEST(FileSegInBlock, SegAcrossTheMiddleStaysInTheBlock) {
  TestHost host;
  TestLevel test(host);
  Linedef line;  // any linedef makes a seg real
  SegBlock *root = AddTopBlock(test, 0, 0, 1024, 1024);
  Seg *seg = AddSeg(test, {500, 10}, {520, 10}, &line);
  FileSegInBlock(test.bsp, root, seg);
  EXPECT_EQ(seg->owner_block, root);
  EXPECT_EQ(root->seg_list, seg);
  EXPECT_EQ(root->children[0], nullptr);
  EXPECT_EQ(root->children[1], nullptr);
}

// Both ends lie exactly on x = 512 and pass the >= test, so the seg goes to the upper child
// instead of staying in the root as a crossing one.
TEST(FileSegInBlock, EndsOnTheMiddleCountAsUpper) {
  TestHost host;
  TestLevel test(host);
  Linedef line;  // any linedef makes a seg real
  SegBlock *root = AddTopBlock(test, 0, 0, 1024, 1024);
  Seg *seg = AddSeg(test, {512, 10}, {512, 20}, &line);
  FileSegInBlock(test.bsp, root, seg);
  ASSERT_NE(root->children[1], nullptr);
  EXPECT_EQ(root->children[0], nullptr);
  EXPECT_EQ(BoxOf(root->children[1]), (Box{512, 0, 1024, 1024}));
  SegBlock *b = seg->owner_block;
  while (b->parent != root) b = b->parent;
  EXPECT_EQ(b, root->children[1]);
}

TEST(FileSegInBlock, DividesAcrossTheLongerSideAndNeverBelowLeafSize) {
  TestHost host;
  TestLevel test(host);
  Linedef line;  // any linedef makes a seg real
  struct Case {
    Box top;
    Box first_child;  // where a seg near the low corner goes; top itself for a leaf
  } cases[] = {
      {{0, 0, 256, 512}, {0, 0, 256, 256}},  // taller: across y
      {{0, 0, 512, 512}, {0, 0, 256, 512}},  // square: across x
      {{0, 0, 512, 256}, {0, 0, 256, 256}},
      {{0, 0, 256, 256}, {0, 0, 256, 256}},  // leaf: keeps its segs
  };
  for (const Case &c : cases) {
    SegBlock *top = AddTopBlock(test, c.top.x1, c.top.y1, c.top.x2, c.top.y2);
    Seg *seg = AddSeg(test, {1, 1}, {2, 2}, &line);
    FileSegInBlock(test.bsp, top, seg);
    // Climbs to the block just below top. For the leaf case the holder is top itself, which has no
    // parent, so the loop stops at once.
    SegBlock *b = seg->owner_block;
    while (b->parent && b->parent != top) b = b->parent;
    EXPECT_EQ(BoxOf(b), c.first_child) << c.top;
  }
}

// Each seg is put at the head of the list, so the order is the reverse of filing. The miniseg
// shares the list with the real segs and differs only in the count it raises.
TEST(FileSegInBlock, ListsRunFromNewestAndCountMinisegsApart) {
  TestHost host;
  TestLevel test(host);
  Linedef line;  // any linedef makes a seg real
  SegBlock *top = AddTopBlock(test, 0, 0, 256, 256);
  Seg *first = AddSeg(test, {1, 1}, {2, 2}, &line);
  Seg *mini = AddSeg(test, {3, 3}, {4, 4});
  Seg *last = AddSeg(test, {5, 5}, {6, 6}, &line);
  for (Seg *s : {first, mini, last}) FileSegInBlock(test.bsp, top, s);
  EXPECT_EQ(SegsInOrder(top), (std::vector<Seg *>{last, mini, first}));
  EXPECT_EQ(top->real_count, 2);
  EXPECT_EQ(top->mini_count, 1);
}

TEST(CountSegInChain, CountsTheBlockAndEveryAncestor) {
  TestHost host;
  TestLevel test(host);
  Linedef line;  // any linedef makes a seg real
  SegBlock *root = AddTopBlock(test, 0, 0, 1024, 1024);
  Seg *seg = AddSeg(test, {10, 10}, {20, 20}, &line);
  FileSegInBlock(test.bsp, root, seg);
  Seg *mini = AddSeg(test, {10, 10}, {20, 20});
  CountSegInChain(seg->owner_block, mini);
  // The seg was counted once when filed, so counting it again must bring every block on the chain
  // to 2 real segs.
  CountSegInChain(seg->owner_block, seg);
  for (SegBlock *b = seg->owner_block; b; b = b->parent) {
    EXPECT_EQ(b->real_count, 2);
    EXPECT_EQ(b->mini_count, 1);
  }
  EXPECT_EQ(seg->owner_block->seg_list, seg);  // nothing linked
  EXPECT_EQ(seg->next_seg, nullptr);
}

// Filing makes a chain of five blocks, tree[0] being the leaf and tree[4] the root. Recycling
// pushes the leaf first and the root last, so taking blocks gives the root, then tree[3] down to
// tree[0].
TEST(BlockPool, RecycledBlocksComeBackLastInFirstOutAndZeroed) {
  TestHost host;
  TestLevel test(host);
  Linedef line;  // any linedef makes a seg real
  SegBlock *root = AddTopBlock(test, 0, 0, 1024, 1024);
  Seg *seg = AddSeg(test, {10, 10}, {20, 20}, &line);
  FileSegInBlock(test.bsp, root, seg);
  std::vector<SegBlock *> tree;
  for (SegBlock *b = seg->owner_block; b; b = b->parent) tree.push_back(b);
  ASSERT_EQ(tree.size(), 5u);

  RecycleBlock(test.bsp, root);  // sub-blocks first, the root last
  EXPECT_EQ(seg->owner_block, tree[0]);  // segs are left alone
  SegBlock *again = TakeBlock(test.bsp);
  EXPECT_EQ(again, root);
  for (size_t i = 1; i < tree.size(); i++) {
    SegBlock *next = TakeBlock(test.bsp);
    EXPECT_EQ(next, tree[tree.size() - 1 - i]);
    EXPECT_EQ(BoxOf(next), (Box{0, 0, 0, 0}));
    EXPECT_EQ(next->parent, nullptr);
    EXPECT_EQ(next->children[0], nullptr);
    EXPECT_EQ(next->children[1], nullptr);
    EXPECT_EQ(next->real_count, 0);
    EXPECT_EQ(next->seg_list, nullptr);
  }
  // The five recycled blocks are all taken by now; the next one must come zeroed as well.
  SegBlock *fresh = TakeBlock(test.bsp);
  EXPECT_EQ(BoxOf(fresh), (Box{0, 0, 0, 0}));
  EXPECT_EQ(fresh->children[0], nullptr);
}

// The block widened by 6 spans -6 to 262 both ways, which is why x = 260 gives 0 although it
// misses the block itself. Reversing a partition flips the sign.
TEST(BlockSideOfLine, AxisAndDiagonalLines) {
  TestHost host;
  TestLevel test(host);
  Linedef line;  // any linedef makes a seg real
  SegBlock *block = AddTopBlock(test, 0, 0, 256, 256);
  // A NE-going line shifted off the widened box's corner (262, -6) by d
  // toward the south-east: the box lies on its left.
  auto diagonal = [&](double d) {
    // The shift (s, -s) is at right angles to the line and has length d. A distance of 0.005 must
    // fall within LINE_TOLERANCE and 0.01 beyond it.
    double s = d / std::sqrt(2.0);
    return AddSeg(test, {262 + s, -6 - s}, {362 + s, 94 - s}, &line);
  };
  struct Case {
    const char *name;
    Seg *partition;
    int side;
  } cases[] = {
      {"x=300 north", AddSeg(test, {300, 0}, {300, 10}, &line), -1},
      {"x=300 south", AddSeg(test, {300, 10}, {300, 0}, &line), +1},
      {"x=260 north", AddSeg(test, {260, 0}, {260, 10}, &line), 0},
      {"x=-7 north", AddSeg(test, {-7, 0}, {-7, 10}, &line), +1},
      {"y=300 east", AddSeg(test, {0, 300}, {10, 300}, &line), +1},
      {"y=300 west", AddSeg(test, {10, 300}, {0, 300}, &line), -1},
      {"y=-6 east, on the widened edge", AddSeg(test, {0, -6}, {10, -6}, &line), -1},
      {"y=-5.5 east", AddSeg(test, {0, -5.5}, {10, -5.5}, &line), 0},
      {"diagonal 0.005 off a corner", diagonal(0.005), 0},
      {"diagonal 0.01 off a corner", diagonal(0.01), -1},
      {"diagonal through the box", AddSeg(test, {0, 256}, {256, 0}, &line), 0},
      {"diagonal NW of the box", AddSeg(test, {-100, 300}, {0, 400}, &line), +1},
  };
  for (const Case &c : cases) EXPECT_EQ(BlockSideOfLine(block, c.partition), c.side) << c.name;
}

// An empty tree gives the inverted box, which any seg then replaces.
TEST(SegBlockBounds, RoundsOutwardOverTheWholeTree) {
  TestHost host;
  TestLevel test(host);
  Linedef line;  // any linedef makes a seg real
  SegBlock *root = AddTopBlock(test, -512, -512, 512, 512);
  BBox box;
  SegBlockBounds(root, &box);
  EXPECT_EQ(box.min_x, 32767);
  EXPECT_EQ(box.min_y, 32767);
  EXPECT_EQ(box.max_x, -32768);
  EXPECT_EQ(box.max_y, -32768);

  // Minimums round down and maximums up, also below zero: -3.2 becomes -4 and 7.9 becomes 8, while
  // the whole 10 stays as it is.
  FileSegInBlock(test.bsp, root, AddSeg(test, {10, 7.9}, {0.5, -3.2}, &line));
  SegBlockBounds(root, &box);
  EXPECT_EQ(box.min_x, 0);
  EXPECT_EQ(box.min_y, -4);
  EXPECT_EQ(box.max_x, 10);
  EXPECT_EQ(box.max_y, 8);

  // The root's middle is x = 0, so this seg goes to the lower child and the first one to the
  // upper. The box must join both: min_x comes from -300.5, while max_x is still the first seg's
  // 10.
  FileSegInBlock(test.bsp, root, AddSeg(test, {-300.5, 100}, {-290, 100}));  // a miniseg in another block
  SegBlockBounds(root, &box);
  EXPECT_EQ(box.min_x, -301);
  EXPECT_EQ(box.max_y, 100);
  EXPECT_EQ(box.max_x, 10);
}
