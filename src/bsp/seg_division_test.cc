/*
 * Checks the division of a node's segs on small levels built in code, where each side, split point
 * and miniseg can be worked out by hand. A test makes walls, takes a seg as the partition and
 * divides either one seg or a whole tree of blocks into a left and a right block. The division
 * also leaves a sorted list of cuts along the partition, which MakeMinisegs then uses up to close
 * both sides. That list lives in the fixture and must be empty before the next division, so loops
 * end each round with MakeMinisegs even where its minisegs are not looked at.
 */
#include "bsp/seg_division.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bsp/bsp_fixture_test_util.h"
#include "bsp/tree_fixture_test_util.h"
#include "base/report.h"
#include "test_level.h"

namespace {

class SegDivisionTest : public TreeFixture {
 protected:
  static std::vector<Intersection *> CutsOf(Intersection *head) {
    std::vector<Intersection *> list;
    for (Intersection *c = head; c; c = c->next_cut) list.push_back(c);
    return list;
  }

  // The bounds taken as the segs were filed are those of the side trees.
  static void ExpectBoundsOfTrees(const SideExtremes &extremes, const SegBlock *left, const SegBlock *right) {
    // Compared exactly, without a tolerance, because both bounds come from the same stored seg
    // ends. Sides that hold nothing must agree too, which the gap cases without a miniseg pair
    // rely on.
    for (auto [tree, kept] : {std::pair{left, extremes.left}, std::pair{right, extremes.right}}) {
      BBox walked;
      bsp_test::SegBlockBounds(tree, &walked);
      BBox carried = kept.Bounds();
      EXPECT_EQ(std::tie(carried.min_x, carried.min_y, carried.max_x, carried.max_y),
                std::tie(walked.min_x, walked.min_y, walked.max_x, walked.max_y));
    }
  }

  // Head of the cut list. It has to start out null, and MakeMinisegs sets it back to null, so a
  // leftover entry would show up in the next division's count.
  Intersection *cuts = nullptr;
  const Seg *partition = nullptr;
};

// One sector shaped like an L: W, T, I1, I2, E, B, every wall facing in.
TEST_F(SegDivisionTest, LShapedRoomDividedAlongItsInnerWall) {
  Sector *s = NewSector();
  Wall(0, 0, 0, 128, s);      // W
  Wall(0, 128, 64, 128, s);   // T
  Wall(64, 128, 64, 64, s);   // I1
  Wall(64, 64, 128, 64, s);   // I2
  Wall(128, 64, 128, 0, s);   // E
  Wall(128, 0, 0, 0, s);      // B
  // The segs come back in the order the walls were made, so segs[0] is W and segs[3] is I2.
  std::vector<Seg *> segs = FileAllSegs(0, 0, 256, 256);
  Seg *w = segs[0];
  Seg *i2 = segs[3];

  SegBlock *left = BlockLike(root);
  SegBlock *right = BlockLike(root);
  // I2 runs east along y = 64, so its right side is the south. Six segs go in and seven come out,
  // because only W crosses the line: T and I1 lie north of it, E and B south, and I2 goes right
  // with its own direction.
  SeparateSegs(test().bsp, root, i2, left, right, &cuts);

  EXPECT_EQ(root->seg_list, nullptr);
  EXPECT_EQ(root->real_count, 0);
  EXPECT_EQ(right->real_count, 4);  // B, E, I2 and the lower piece of W
  EXPECT_EQ(left->real_count, 3);   // T, I1 and the upper piece of W

  // W is split exactly where the line y = 64 crosses it; its lower piece
  // stays W and goes right.
  EXPECT_EQ(w->end_vertex->x, 0);
  EXPECT_EQ(w->end_vertex->y, 64);
  EXPECT_EQ(w->owner_block, right);

  std::vector<Intersection *> list = CutsOf(cuts);
  ASSERT_EQ(list.size(), 3u);
  // Distances are measured from the partition's start at x = 64, so the cut at x = 0 lies behind
  // it at -64 and the one at x = 128 lies at 64.
  const double along[] = {-64, 0, 64};
  const double x[] = {0, 64, 128};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(list[i]->distance_along, along[i]);
    EXPECT_EQ(list[i]->vertex->x, x[i]);
    EXPECT_EQ(list[i]->vertex->y, 64);
  }

  // The three cuts leave two gaps. From x = 0 to 64 the room is open and gets a miniseg on each
  // side; from 64 to 128 the wall I2 already lies there, so nothing is added.
  MakeMinisegs(test().bsp, i2, left, right, &cuts);
  EXPECT_EQ(cuts, nullptr);
  EXPECT_TRUE(host.messages.empty()) << host.AllMessages();

  std::vector<Seg *> right_segs = SegsOf(right);
  std::vector<Seg *> left_segs = SegsOf(left);
  EXPECT_EQ(CountMinisegs(right_segs), 1);
  EXPECT_EQ(CountMinisegs(left_segs), 1);
  EXPECT_EQ(right->mini_count, 1);
  EXPECT_EQ(left->mini_count, 1);
  EXPECT_TRUE(IsClosed(right_segs));
  EXPECT_TRUE(IsClosed(left_segs));

  // A miniseg has no linedef, which is how it is told from a wall's seg here. The partition's line
  // is kept in origin_linedef instead.
  Seg *mini = right->seg_list->linedef ? nullptr : right->seg_list;
  ASSERT_NE(mini, nullptr);  // the last seg filed heads the list
  EXPECT_TRUE(Near(mini->start_vertex, 0, 64));
  EXPECT_TRUE(Near(mini->end_vertex, 64, 64));
  EXPECT_EQ(mini->sector, s);
  EXPECT_EQ(mini->origin_linedef, i2->linedef);
  EXPECT_EQ(mini->out_index, -1);
  ASSERT_NE(mini->twin, nullptr);
  EXPECT_EQ(mini->twin->twin, mini);
  EXPECT_EQ(mini->twin->owner_block, left);
  EXPECT_EQ(mini->twin->sector, s);
}

// The vertical partition heads north, so the seg's start at x = 0 is on its left and the rest,
// from 4 to 10, on its right. The diagonal follows y = x - 4 and meets y = 0 at x = 4, which is
// 4/10 of the way along the seg. The original seg keeps its start and gets a new end; the new
// piece takes the old end.
TEST_F(SegDivisionTest, CrossingSegIsSplitAtTheLineAndItsStartPieceGoesLeft) {
  struct Case {
    double px1, py1, px2, py2;
    bool exact;
  };
  const Case cases[] = {
      {4, -10, 4, 10, true},  // vertical partition, horizontal seg: taken straight
      {0, -4, 8, 4, false},   // diagonal: t = 0.4, unrounded
  };
  Sector *s = NewSector();
  for (const Case &c : cases) {
    Seg *p = SideSeg(Wall(c.px1, c.py1, c.px2, c.py2, s), 0);
    Seg *g = SideSeg(Wall(0, 0, 10, 0, s), 0);
    root = TakeBlock(test().bsp);
    root->x2 = root->y2 = 256;
    SegBlock *left = BlockLike(root);
    SegBlock *right = BlockLike(root);

    DivideSeg(test().bsp, g, p, left, right, &cuts);

    Vertex *v = g->end_vertex;
    if (c.exact) {
      EXPECT_EQ(v->x, 4);
      EXPECT_EQ(v->y, 0);
    } else {
      // The crossing is computed from distances to a slanted line, 4/√2 and 6/√2 here, which
      // doubles can't hold exactly, so only the straight case may ask for equality.
      EXPECT_NEAR(v->x, 4, 1e-9);
      EXPECT_NEAR(v->y, 0, 1e-9);
    }
    EXPECT_EQ(SegsOf(left), std::vector<Seg *>{g});
    std::vector<Seg *> right_segs = SegsOf(right);
    ASSERT_EQ(right_segs.size(), 1u);
    EXPECT_EQ(right_segs[0]->start_vertex, v);
    EXPECT_TRUE(Near(right_segs[0]->end_vertex, 10, 0));
    EXPECT_EQ(right_segs[0]->linedef, g->linedef);
    EXPECT_DOUBLE_EQ(right_segs[0]->p_length + g->p_length, 10);
    EXPECT_EQ(CutsOf(cuts).size(), 1u);
    EXPECT_EQ(cuts->vertex, v);

    // One cut has no neighbour to be joined to, so this adds no miniseg and only empties the list
    // for the next case.
    MakeMinisegs(test().bsp, p, left, right, &cuts);
  }
}

TEST_F(SegDivisionTest, EndsWithinTheToleranceAreRecordedAndTheSegKeepsItsSide) {
  Sector *s = NewSector();
  partition = SideSeg(Wall(0, 0, 100, 0, s), 0);  // east: right is south

  enum Recorded { kNone, kStart, kEnd, kBoth };
  struct Case {
    double x1, y1, x2, y2;
    bool right;
    Recorded recorded;
  };
  // An end 0.005 from the line counts as touching it, while one 0.01 away does not. A seg with one
  // touching end goes to the side of its other end and is not split. With both ends touching,
  // direction decides: along the partition goes right, against it goes left.
  const Case cases[] = {
      {10, -5, 20, -0.005, true, kEnd},
      {10, -5, 20, -0.01, true, kNone},
      {10, -0.005, 20, -5, true, kStart},
      {10, 5, 20, 0.005, false, kEnd},
      {10, 0.001, 20, 5, false, kStart},
      {30, 0, 40, 0.004, true, kBoth},  // on the line, same direction
      {40, 0, 30, 0, false, kBoth},     // on the line, against it
  };
  std::vector<Seg *> segs;
  for (const Case &c : cases) segs.push_back(SideSeg(Wall(c.x1, c.y1, c.x2, c.y2, s), 0));
  // Tips tell which sectors lie around a vertex, so they are built once all the walls are in place
  // and before any end is recorded as a cut.
  BuildVertexTips(test().bsp);

  for (size_t i = 0; i < segs.size(); i++) {
    const Case &c = cases[i];
    Seg *g = segs[i];
    root = TakeBlock(test().bsp);
    root->x1 = root->y1 = -128;
    root->x2 = root->y2 = 128;
    SegBlock *left = BlockLike(root);
    SegBlock *right = BlockLike(root);
    DivideSeg(test().bsp, g, partition, left, right, &cuts);

    EXPECT_EQ(g->owner_block, c.right ? right : left) << i;
    std::vector<const Vertex *> expected;
    if (c.recorded == kStart || c.recorded == kBoth) expected.push_back(g->start_vertex);
    if (c.recorded == kEnd || c.recorded == kBoth) expected.push_back(g->end_vertex);
    std::vector<const Vertex *> got;
    for (Intersection *cut : CutsOf(cuts)) got.push_back(cut->vertex);
    // Cuts are sorted along the partition, not along the seg. The seg from x = 40 to 30 starts at
    // the farther cut, so its end at 30 is listed first.
    if (c.recorded == kBoth && c.x1 > c.x2) std::swap(expected[0], expected[1]);
    EXPECT_EQ(got, expected) << i;

    MakeMinisegs(test().bsp, partition, left, right, &cuts);
  }
}

TEST_F(SegDivisionTest, TwoSidedLineIsSplitOnceForBothSides) {
  Sector *s = NewSector();
  Sector *t = NewSector();
  Wall(0, 0, 10, 0, s, t);
  FileAllSegs(0, 0, 256, 256);
  // Made after FileAllSegs, so the partition is not itself among the segs being divided.
  partition = SideSeg(Wall(4, -10, 4, 10, s), 0);

  SegBlock *left = BlockLike(root);
  SegBlock *right = BlockLike(root);
  // Splitting the first side's seg splits its twin at the same vertex. When the twin's own turn
  // comes it merely touches the line, so it is not split again and the shared vertex is not listed
  // twice.
  SeparateSegs(test().bsp, root, partition, left, right, &cuts);

  std::vector<Seg *> left_segs = SegsOf(left);
  std::vector<Seg *> right_segs = SegsOf(right);
  ASSERT_EQ(left_segs.size(), 2u);
  ASSERT_EQ(right_segs.size(), 2u);
  EXPECT_EQ(left_segs[0]->twin, left_segs[1]);
  EXPECT_EQ(right_segs[0]->twin, right_segs[1]);
  for (Seg *seg : left_segs) EXPECT_LE(std::max(seg->start_x, seg->end_x), 4);
  for (Seg *seg : right_segs) EXPECT_GE(std::min(seg->start_x, seg->end_x), 4);
  EXPECT_EQ(test().bsp.segs.count(), 5);  // four pieces and the partition
  ASSERT_EQ(CutsOf(cuts).size(), 1u);
  EXPECT_TRUE(Near(cuts->vertex, 4, 0));
  // Each of the four pieces has one end at (4, 0), and each such end counts as one reference.
  EXPECT_EQ(cuts->vertex->ref_count, 4);
}

// The division's side trees, block by block, must be those that filing
// every seg again from the side's top block gives: the same blocks, counts,
// and lists in the same order.
class SideTreeTest : public SegDivisionTest {
 protected:
  // Rooms and two-sided lines over several levels of blocks, a line x = 300
  // that splits some of them, and segs moved since they were filed: a long
  // two-sided line across the top block's middle, broken at x = 450, whose
  // seg and twin now lie in the left half while still held in the top block.
  void BuildLevel() {
    Level &level = test().level;
    level.make_normal_nodes = 1;
    level.make_gl_nodes = 1;
    Sector *s = NewSector();
    Sector *t = NewSector();
    // In each row the two-sided line and the one below it in this list cross x = 300, giving three
    // segs to split; the other two lines lie wholly left or right of it. Five rows give 15 splits.
    for (double y : {20.0, 200.0, 600.0, 1100.0, 1900.0}) {
      Wall(260, y, 340, y, s, t);
      Wall(280, y + 20, 320, y + 20, s);
      Wall(50, y + 40, 60, y + 60, t);
      Wall(1500, y, 1520, y + 10, s, t);
    }
    Wall(300, 400, 300, 450, s);  // on the line
    Linedef *long_line = Wall(400, 1300, 1000, 1300, s, t);
    FileAllSegs(0, 0, 2048, 2048);
    Seg *moved = nullptr;
    for (Seg *seg : SegsOf(root))
      if (seg->linedef == long_line && seg->side == 0) moved = seg;
    ASSERT_NE(moved, nullptr);
    // BreakSeg puts the twin's new piece into the twin's list itself, but the piece it returns
    // belongs to no block yet, so the caller has to file it.
    FileSegInBlock(test().bsp, root, BreakSeg(test().bsp, moved, 450, 1300));
    partition = SideSeg(Wall(300, -10, 300, 2060, s), 0);
  }

  // Division as filing every seg from the top does it.
  void RefileEverySeg(SegBlock *block, SegBlock *left, SegBlock *right) {
    // The head is read afresh each round because dividing a seg can insert its twin's new piece
    // into this same list. The seg is unlinked first, since DivideSeg files it in a block of its
    // side and its links then belong to that list.
    while (Seg *seg = block->seg_list) {
      block->seg_list = seg->next_seg;
      seg->next_seg = nullptr;
      seg->owner_block = nullptr;
      DivideSeg(test().bsp, seg, partition, left, right, &cuts);
    }
    // Children come after the block's own segs, which sets the order in the resulting lists. A
    // child goes back to the pool only once the recursion has emptied it, and its pointer is
    // cleared so that the parent does not keep a recycled block.
    for (SegBlock *&child : block->children) {
      if (!child) continue;
      RefileEverySeg(child, left, right);
      RecycleBlock(test().bsp, child);
      child = nullptr;
    }
  }

  static void Describe(const SegBlock *block, std::ostream &out) {
    // An absent child still prints a dash, so the same blocks hanging in different child positions
    // give different texts.
    if (!block) {
      out << "-";
      return;
    }
    out << "[" << block->x1 << "," << block->y1 << "," << block->x2 << "," << block->y2 << " "
        << block->real_count << "/" << block->mini_count << ":";
    for (const Seg *seg = block->seg_list; seg; seg = seg->next_seg) {
      out << " (" << seg->start_x << "," << seg->start_y << ">" << seg->end_x << "," << seg->end_y << " #"
          << (seg->linedef ? seg->linedef->index : -1) << "." << seg->side << ")";
      // Ownership is not part of the text, so it is checked during the walk.
      EXPECT_EQ(seg->owner_block, block);
    }
    for (const SegBlock *child : block->children) Describe(child, out);
    out << "]";
  }

  std::string DivideAndDescribe(bool refile_every_seg) {
    BuildLevel();
    SegBlock *left = BlockLike(root);
    SegBlock *right = BlockLike(root);
    SideExtremes extremes;
    if (refile_every_seg)
      RefileEverySeg(root, left, right);
    else
      SeparateSegs(test().bsp, root, partition, left, right, &cuts, nullptr, &extremes);
    std::ostringstream out;
    // Seventeen significant digits tell any two different doubles apart, so a small difference in
    // a split point can't be lost in printing.
    out.precision(17);
    // Described before MakeMinisegs runs, so the text compares the division alone.
    Describe(left, out);
    out << "\n";
    Describe(right, out);
    if (!refile_every_seg) ExpectBoundsOfTrees(extremes, left, right);
    MakeMinisegs(test().bsp, partition, left, right, &cuts, &extremes);
    // The minisegs' ends go into the same extremes, so the bounds must still match the trees after
    // closing.
    if (!refile_every_seg) ExpectBoundsOfTrees(extremes, left, right);
    return out.str();
  }
};

TEST_F(SideTreeTest, DivisionGivesTheTreesOfFilingEverySegFromTheTop) {
  std::string refiled = DivideAndDescribe(true);
  // The level has 36 segs before the division, the partition included; the 15 splits alone bring
  // that to 51. The count is read before StartAgain because the second run builds its level anew.
  int refiled_segs = test().bsp.segs.count();
  StartAgain();
  std::string divided = DivideAndDescribe(false);

  EXPECT_EQ(divided, refiled);
  EXPECT_EQ(test().bsp.segs.count(), refiled_segs);
  // The fixture does what it is for: splits, and blocks below the top.
  EXPECT_GT(refiled_segs, 45);
  // Halving the 2048 square top block in width gives a left half that ends at x = 1024, so finding
  // these bounds shows that child blocks were made.
  EXPECT_NE(refiled.find("[0,0,1024,2048"), std::string::npos);
}

TEST_F(SegDivisionTest, BreakingASegSplitsItsTwinWhereverTheTwinIs) {
  Sector *s = NewSector();
  Sector *t = NewSector();
  Linedef *line = Wall(0, 0, 10, 0, s, t);
  Linedef *other = Wall(20, 20, 30, 20, s);

  for (bool in_subsector : {true, false}) {
    Seg *g = SideSeg(line, 0);
    Seg *twin = SideSeg(line, 1);
    Seg *after = SideSeg(other, 0);
    g->twin = twin;
    twin->twin = g;

    Subsector *sub = test().bsp.AllocSubsector();
    SegBlock *block = nullptr;
    if (in_subsector) {
      // A subsector finished earlier holds the twin, then another seg.
      sub->seg_list = twin;
      twin->next_seg = after;
      // Arbitrary values that would change if breaking the twin made the finished subsector work
      // out its middle again.
      sub->middle_x = 1.5;
      sub->middle_y = 2.5;
    } else {
      block = TakeBlock(test().bsp);
      block->x2 = block->y2 = 64;
      // The seg filed last heads the list, so filing the twin second gives twin, then the other
      // seg, the same order as in the subsector.
      FileSegInBlock(test().bsp, block, after);
      FileSegInBlock(test().bsp, block, twin);
    }

    Seg *piece = BreakSeg(test().bsp, g, 6, 0);
    Seg *twin_piece = piece->twin;
    ASSERT_NE(twin_piece, nullptr);
    EXPECT_EQ(twin_piece->twin, piece);
    EXPECT_EQ(g->twin, twin);
    // The twin runs from 10 to 0, so it keeps 6 to 0 and its new piece covers 10 to 6. The piece
    // goes directly after the twin, and the rest of the list stays linked behind it.
    EXPECT_EQ(twin->next_seg, twin_piece);
    EXPECT_EQ(twin_piece->next_seg, after);
    // g and twin cover 0..6, the pieces 6..10.
    EXPECT_TRUE(Near(g->end_vertex, 6, 0));
    EXPECT_TRUE(Near(twin->start_vertex, 6, 0));
    EXPECT_TRUE(Near(twin->end_vertex, 0, 0));
    EXPECT_TRUE(Near(twin_piece->start_vertex, 10, 0));
    EXPECT_EQ(twin_piece->end_vertex, g->end_vertex);
    EXPECT_EQ(twin_piece->p_length, 4);
    EXPECT_EQ(twin_piece->sector, t);
    EXPECT_EQ(twin_piece->side, 1);

    if (in_subsector) {
      EXPECT_EQ(twin_piece->owner_block, nullptr);
      EXPECT_EQ(sub->middle_x, 1.5);
      EXPECT_EQ(sub->middle_y, 2.5);
    } else {
      EXPECT_EQ(twin_piece->owner_block, block);
      // The two filed segs and the twin's new piece; g and its own piece were never filed here.
      EXPECT_EQ(block->real_count, 3);
      RecycleBlock(test().bsp, block);
    }
  }
}

TEST_F(SegDivisionTest, IntersectionsStayInOrderAlongThePartition) {
  Sector *s = NewSector();
  partition = SideSeg(Wall(0, 0, 1, 0, s), 0);
  for (double x : {5.0, -3.0}) Wall(x, 0, x, 10, s);
  BuildVertexTips(test().bsp);
  // A second vertex at (5, 0): intersections are told apart by identity.
  Vertex *twin_place = test().level.AllocVertex();
  twin_place->x = 5;
  VertexTip *tip = test().bsp.AllocVertexTip();
  tip->angle = 90;
  AddTip(test().bsp.tips(), twin_place, tip);

  // The list grows as 5; then -3, 5; then -3, 5, 5; then -3, 0, 5, 5. A cut at an equal distance
  // goes behind the one already there, and the last call finds its vertex listed and adds nothing.
  RecordIntersection(test().bsp, &cuts, VertexAtPoint(5, 0), partition);
  RecordIntersection(test().bsp, &cuts, VertexAtPoint(-3, 0), partition);
  RecordIntersection(test().bsp, &cuts, twin_place, partition);  // same place, other vertex
  RecordIntersection(test().bsp, &cuts, VertexAtPoint(0, 0), partition);
  RecordIntersection(test().bsp, &cuts, VertexAtPoint(5, 0), partition);  // already listed

  std::vector<Intersection *> list = CutsOf(cuts);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0]->distance_along, -3);
  EXPECT_EQ(list[1]->distance_along, 0);
  EXPECT_EQ(list[2]->vertex, VertexAtPoint(5, 0));
  EXPECT_EQ(list[3]->vertex, twin_place);
  for (size_t i = 1; i < list.size(); i++) EXPECT_EQ(list[i]->prev_cut, list[i - 1]);

  // Entries come back from the pool last in, first out.
  root = TakeBlock(test().bsp);
  MakeMinisegs(test().bsp, partition, root, root, &cuts);
  RecordIntersection(test().bsp, &cuts, VertexAtPoint(0, 0), partition);
  // Entries are released from the head on, so the tail, list[3], goes back last and is the first
  // to be handed out again.
  EXPECT_EQ(cuts, list[3]);
}

class MinisegGapTest : public SegDivisionTest {
 protected:
  enum Kind { kOpen, kOpenOther, kVoidEast, kVoidWest };

  // A vertex on the line y = 0 whose walls run north and south, with the
  // given sectors on their east and west sides.
  Vertex *GapVertex(double x, Sector *east, Sector *west) {
    // The two tips describe the same pair of sides from opposite directions: left of the northward
    // wall is west, left of the southward one is east. The sectors therefore swap places between
    // them.
    Vertex *v = test().level.AllocVertex();
    v->x = x;
    v->index = test().level.vertices.count() - 1;
    VertexTip *north = test().bsp.AllocVertexTip();
    north->angle = 90;
    north->left_sector = west;
    north->right_sector = east;
    AddTip(test().bsp.tips(), v, north);
    VertexTip *south = test().bsp.AllocVertexTip();
    south->angle = 270;
    south->left_sector = east;
    south->right_sector = west;
    AddTip(test().bsp.tips(), v, south);
    return v;
  }

  Vertex *MakeKind(Kind kind, double x) {
    switch (kind) {
      case kOpen: return GapVertex(x, sector, sector);
      case kOpenOther: return GapVertex(x, other, other);
      case kVoidEast: return GapVertex(x, nullptr, sector);
      case kVoidWest: return GapVertex(x, sector, nullptr);
    }
    return nullptr;
  }

  Sector *sector = nullptr;
  Sector *other = nullptr;
};

TEST_F(MinisegGapTest, GapsGetAMinisegPairWhenOpenAtAnEndAndLongEnough) {
  struct Case {
    Kind c, d;
    double gap;
    int pairs;
    std::string message;
    bool sector_known = true;  // the minisegs face the open sector
  };
  // The first vertex faces the gap with its east side and the second with its west, so kVoidEast
  // first or kVoidWest second closes that end. A gap of 0.2 gets its pair, 0.1 is skipped with a
  // warning and 0.005 is skipped silently.
  const Case cases[] = {
      {kOpen, kOpen, 0.2, 1, ""},
      {kOpen, kOpen, 0.1, 0, "Warning: Skipping very short seg (len=0.100) near (0.0,0.0)\n"},
      {kOpen, kOpen, 0.005, 0, ""},
      // Open at one end only: said, and closed all the same.
      {kOpen, kVoidWest, 1, 1, "Warning: Sector #0 is unclosed near (0.0,0.0) -> (1.0,0.0)\n", false},
      {kVoidEast, kOpen, 1, 1, "Warning: Sector #0 is unclosed near (1.0,0.0) -> (0.0,0.0)\n", false},
      {kVoidEast, kVoidWest, 1, 0, ""},
      {kOpen, kOpenOther, 1, 1, "Warning: Sector mismatch between (0.0,0.0) -> (1.0,0.0)\n"},
  };
  // Made first, so this is the sector the expected messages call #0.
  sector = NewSector();
  other = NewSector();
  partition = SideSeg(Wall(0, 0, 1, 0, sector), 0);  // along distance = x
  for (const Case &k : cases) {
    host.messages.clear();
    // Warnings add up in the report, so the count is reset for each case to expect just 0 or 1.
    test().host.report.ResetCounts();
    root = TakeBlock(test().bsp);
    root->x1 = root->y1 = -128;
    root->x2 = root->y2 = 128;
    SegBlock *left = BlockLike(root);
    SegBlock *right = BlockLike(root);
    RecordIntersection(test().bsp, &cuts, MakeKind(k.c, 0), partition);
    RecordIntersection(test().bsp, &cuts, MakeKind(k.d, k.gap), partition);

    SideExtremes extremes;
    MakeMinisegs(test().bsp, partition, left, right, &cuts, &extremes);
    ExpectBoundsOfTrees(extremes, left, right);

    std::string all = host.AllMessages();
    EXPECT_EQ(all, k.message) << k.gap;
    EXPECT_EQ(test().host.report.minor_warnings(), k.message.empty() ? 0 : 1);
    EXPECT_EQ(right->mini_count, k.pairs);
    EXPECT_EQ(left->mini_count, k.pairs);
    if (k.pairs) {
      // The right miniseg runs along the partition and the left one against it, so each has its
      // own side on its right.
      EXPECT_EQ(right->seg_list->start_vertex->x, 0);
      EXPECT_EQ(right->seg_list->end_vertex->x, k.gap);
      EXPECT_EQ(left->seg_list->start_vertex->x, k.gap);
      // When the two ends disagree, the sector at the gap's start is used, so the mismatch case
      // still expects sector and not other. With only one end open the miniseg gets no sector.
      EXPECT_EQ(right->seg_list->sector, k.sector_known ? sector : nullptr);
    }
  }
}

}  // namespace
