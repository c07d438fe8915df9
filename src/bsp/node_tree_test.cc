#include "bsp/node_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bsp/partition_line.h"
#include "bsp/tree_fixture_test_util.h"
#include "base/report.h"
#include "test_level.h"

namespace {

class NodeTreeTest : public TreeFixture {
 protected:
  Subsector *SubsectorOf(std::vector<Seg *> segs, double mx, double my) {
    Subsector *sub = test().bsp.AllocSubsector();
    sub->middle_x = mx;
    sub->middle_y = my;
    Seg **link = &sub->seg_list;
    for (Seg *seg : segs) {
      *link = seg;
      link = &seg->next_seg;
    }
    *link = nullptr;
    return sub;
  }

  // True when each seg ends exactly where the next one (cyclically) starts.
  bool IsChained(const std::vector<Seg *> &segs) {
    for (size_t i = 0; i < segs.size(); i++)
      if (segs[i]->end_vertex != segs[(i + 1) % segs.size()]->start_vertex) return false;
    return true;
  }

  // A free seg between two new vertices.
  Seg *LooseSeg(double x1, double y1, double x2, double y2) {
    Vertex *a = test().level.AllocVertex();
    Vertex *b = test().level.AllocVertex();
    a->x = x1;
    a->y = y1;
    b->x = x2;
    b->y = y2;
    Seg *seg = test().bsp.AllocSeg();
    seg->start_vertex = a;
    seg->end_vertex = b;
    return seg;
  }

  void SquareRoom() {
    Sector *s = NewSector();
    Wall(0, 0, 0, 64, s);
    Wall(0, 64, 64, 64, s);
    Wall(64, 64, 64, 0, s);
    Wall(64, 0, 0, 0, s);
  }

  static void CollectTreeSegs(const NodeChild &child, std::vector<Seg *> *out) {
    if (child.child_subsector) {
      for (Seg *seg : SegsOf(child.child_subsector)) out->push_back(seg);
      return;
    }
    CollectTreeSegs(child.child_node->left, out);
    CollectTreeSegs(child.child_node->right, out);
  }

  // Each child's box is the outward-rounded extent of every seg below it.
  static void ExpectBoundsCoverSegs(const Node *n) {
    for (const NodeChild *child : {&n->left, &n->right}) {
      std::vector<Seg *> segs;
      CollectTreeSegs(*child, &segs);
      double lx = 1e9, ly = 1e9, hx = -1e9, hy = -1e9;
      for (const Seg *seg : segs) {
        for (const Vertex *v : {seg->start_vertex, seg->end_vertex}) {
          lx = std::min(lx, v->x);
          ly = std::min(ly, v->y);
          hx = std::max(hx, v->x);
          hy = std::max(hy, v->y);
        }
      }
      EXPECT_EQ(child->bounds.min_x, std::floor(lx));
      EXPECT_EQ(child->bounds.min_y, std::floor(ly));
      EXPECT_EQ(child->bounds.max_x, std::ceil(hx));
      EXPECT_EQ(child->bounds.max_y, std::ceil(hy));
      if (child->child_node) ExpectBoundsCoverSegs(child->child_node);
    }
  }

  Node *node = nullptr;
  Subsector *sub = nullptr;
};

TEST_F(NodeTreeTest, NodeLineIsThePartitionsLineInTheFormTheLumpsHold) {
  struct Case {
    double x, y, dx, dy;
    Node expected;  // x, y, dx, dy and long_partition only
    bool fractional;
    const char *warning;
  };
  const Case cases[] = {
      // Only the fractional forms hold this line; the others get it truncated.
      {100.7, -3.2, -50.5, 20.9, {100, -3, -50, 20, {}, {}, 0, 0}, true, ""},
      // Long lines: reduced by their common divisor, exactly.
      {0, 0, 30000, 0, {0, 0, 1, 0, {}, {}, 0, 0}, false, ""},
      {0, 0, 18000, 24000, {0, 0, 3, 4, {}, {}, 0, 0}, false, ""},
      // Long and not reducible: the writers halve it, so the line written
      // (and divided by) is the halved one.
      {5, 7, 18000, 24001, {5, 7, 18000, 24000, {}, {}, 0, 1}, false,
       "Warning: Loss of accuracy on VERY long node: (5,7) -> (18005,24007)\n"},
      // Past what 16 bits hold, and prime to each other: the nearest line
      // that fits.
      {-32768, 0, 65535, 1, {-32768, 0, 32767, 0, {}, {}, 0, 1}, false,
       "Warning: Loss of accuracy on VERY long node: (-32768,0) -> (-1,0)\n"},
      {0, 0, 29999.9, 0, {0, 0, 29999, 0, {}, {}, 0, 0}, true, ""},
  };
  for (const Case &c : cases) {
    host.messages.clear();
    Seg partition{};
    partition.start_x = c.x;
    partition.start_y = c.y;
    partition.delta_x = c.dx;
    partition.delta_y = c.dy;
    partition.p_length = std::sqrt(c.dx * c.dx + c.dy * c.dy);
    Node line{};
    SetNodeLine(test().bsp, &line, &partition);
    EXPECT_EQ(line.x, c.expected.x);
    EXPECT_EQ(line.y, c.expected.y);
    EXPECT_EQ(line.dx, c.expected.dx) << c.dx << "," << c.dy;
    EXPECT_EQ(line.dy, c.expected.dy) << c.dx << "," << c.dy;
    EXPECT_EQ(line.long_partition, c.expected.long_partition) << c.dx << "," << c.dy;
    EXPECT_EQ(line.on_fractional_line, c.fractional);
    EXPECT_EQ(host.AllMessages(), c.warning);
  }
}

// A piece of a split linedef writes the line through the linedef's own
// ends, pointing the piece's way: the line it divided the segs by.
TEST_F(NodeTreeTest, APieceOfALinedefWritesTheLinedefsLine) {
  Sector *sector = NewSector();
  Linedef *line = Wall(0, 0, 39, 11, sector, sector);
  for (int side : {0, 1}) {
    // From a fractional split point to the linedef's end on that side.
    Seg piece = *SideSeg(line, side);
    piece.start_vertex = VertexAtPoint(39 * 0.3, 11 * 0.3);
    RecalcSeg(&piece);
    Node node{};
    SetNodeLine(test().bsp, &node, &piece);
    if (side == 0) {
      EXPECT_EQ((std::vector<int>{node.x, node.y, node.dx, node.dy}), (std::vector<int>{0, 0, 39, 11}));
    } else {
      EXPECT_EQ((std::vector<int>{node.x, node.y, node.dx, node.dy}), (std::vector<int>{39, 11, -39, -11}));
    }
    // The segs are divided by that very line.
    const Seg dividing = DividingSeg(&piece);
    EXPECT_EQ(dividing.start_x, node.x);
    EXPECT_EQ(dividing.start_y, node.y);
    EXPECT_EQ(dividing.delta_x, node.dx);
    EXPECT_EQ(dividing.delta_y, node.dy);
  }
}

TEST_F(NodeTreeTest, ConvexRoomBecomesOneSubsectorWithoutNodes) {
  SquareRoom();
  FileAllSegs(0, 0, 256, 256);
  EXPECT_EQ(BuildNodeTree(test().bsp, root, &node, &sub, 0), TreeResult::Built);
  EXPECT_EQ(node, nullptr);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->out_index, 0);
  EXPECT_EQ(SegsOf(sub).size(), 4u);
  EXPECT_EQ(sub->middle_x, 32);
  EXPECT_EQ(sub->middle_y, 32);
  EXPECT_EQ(root->real_count, 0);
  EXPECT_EQ(root->seg_list, nullptr);
  for (Seg *seg : SegsOf(sub)) EXPECT_EQ(seg->owner_block, nullptr);
}

TEST_F(NodeTreeTest, LShapedRoomBecomesANodeOverTwoClosedRectangles) {
  Sector *s = NewSector();
  Wall(0, 0, 0, 128, s);
  Wall(0, 128, 64, 128, s);
  Wall(64, 128, 64, 64, s);
  Wall(64, 64, 128, 64, s);
  Wall(128, 64, 128, 0, s);
  Wall(128, 0, 0, 0, s);
  FileAllSegs(0, 0, 256, 256);

  ASSERT_EQ(BuildNodeTree(test().bsp, root, &node, &sub, 0), TreeResult::Built);
  EXPECT_EQ(sub, nullptr);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(test().bsp.nodes.count(), 1);
  EXPECT_EQ(test().bsp.subsectors.count(), 2);
  EXPECT_EQ(test().bsp.segs.count(), 9);  // six walls, one split, one miniseg pair

  // The inner wall along y = 64 comes first among the two cheapest lines.
  EXPECT_EQ(node->x, 64);
  EXPECT_EQ(node->y, 64);
  EXPECT_EQ(node->dx, 64);
  EXPECT_EQ(node->dy, 0);
  EXPECT_EQ(node->long_partition, 0);

  // The left side is built, and so numbered, first.
  Subsector *left = node->left.child_subsector;
  Subsector *right = node->right.child_subsector;
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(node->left.child_node, nullptr);
  EXPECT_EQ(left->out_index, 0);
  EXPECT_EQ(right->out_index, 1);

  const BBox left_box{0, 64, 64, 128};
  const BBox right_box{0, 0, 128, 64};
  EXPECT_EQ(std::vector<int>({node->left.bounds.min_x, node->left.bounds.min_y,
                              node->left.bounds.max_x, node->left.bounds.max_y}),
            std::vector<int>({left_box.min_x, left_box.min_y, left_box.max_x, left_box.max_y}));
  EXPECT_EQ(std::vector<int>({node->right.bounds.min_x, node->right.bounds.min_y,
                              node->right.bounds.max_x, node->right.bounds.max_y}),
            std::vector<int>({right_box.min_x, right_box.min_y, right_box.max_x,
                              right_box.max_y}));

  EXPECT_EQ(left->middle_x, 32);
  EXPECT_EQ(left->middle_y, 96);
  for (Subsector *side : {left, right}) {
    ClockwiseOrder(side);
    std::vector<Seg *> segs = SegsOf(side);
    EXPECT_EQ(segs.size(), side == left ? 4u : 5u);
    EXPECT_TRUE(IsChained(segs)) << side->out_index;
    EXPECT_EQ(CountMinisegs(segs), 1);
  }
}

TEST_F(NodeTreeTest, ChildBoundsRoundFractionalEndsOutward) {
  Sector *s = NewSector();
  // A split of the diagonal wall leaves the right child's segs ending at
  // fractional places.
  Wall(0, 0, 0, 100, s);
  Wall(0, 100, 30, 100, s);
  Wall(30, 100, 30, 40, s);
  Wall(30, 40, 100, 33.3, s);
  Wall(100, 33.3, 100, 0, s);
  Wall(100, 0, 0, 0, s);
  FileAllSegs(0, 0, 256, 256);
  ASSERT_EQ(BuildNodeTree(test().bsp, root, &node, &sub, 0), TreeResult::Built);
  ASSERT_NE(node, nullptr);
  ExpectBoundsCoverSegs(node);
}

TEST_F(NodeTreeTest, CancelledBuildMakesNothing) {
  SquareRoom();
  FileAllSegs(0, 0, 256, 256);
  host.comms.cancel_requested = 1;
  EXPECT_EQ(BuildNodeTree(test().bsp, root, &node, &sub, 0), TreeResult::Cancelled);
  EXPECT_EQ(node, nullptr);
  EXPECT_EQ(sub, nullptr);
  EXPECT_EQ(test().bsp.subsectors.count(), 0);
}

TEST_F(NodeTreeTest, LevelWithoutSegsStopsWithAClearError) {
  root = TakeBlock(test().bsp);
  root->x2 = root->y2 = 128;
  EXPECT_FATAL(host, BuildNodeTree(test().bsp, root, &node, &sub, 0));
  EXPECT_NE(host.fatal.find("nothing to build"), std::string::npos) << host.fatal;
}

TEST_F(NodeTreeTest, ClockwiseOrderOfTheSquareRoomIgnoresTheIncomingOrder) {
  SquareRoom();
  std::vector<Seg *> walls;
  for (Linedef *line : test().level.linedefs) walls.push_back(SideSeg(line, 0));
  // walls: west, north, east, south; clockwise from the south-east corner.
  const std::vector<Seg *> expected{walls[3], walls[0], walls[1], walls[2]};
  const std::vector<std::vector<Seg *>> incoming{
      walls,
      {walls[3], walls[2], walls[1], walls[0]},
      {walls[1], walls[3], walls[0], walls[2]},
  };
  for (const std::vector<Seg *> &order : incoming) {
    Subsector *square = SubsectorOf(order, 32, 32);
    ClockwiseOrder(square);
    EXPECT_EQ(SegsOf(square), expected);
    EXPECT_TRUE(IsChained(SegsOf(square)));
  }
}

TEST_F(NodeTreeTest, ClockwiseOrderOfManySidedRoomsWithAndWithoutTheFixedArray) {
  for (int sides : {32, 33}) {
    std::vector<Vertex *> corners;
    for (int i = 0; i < sides; i++) {
      double a = -2 * M_PI * i / sides;  // clockwise
      Vertex *v = test().level.AllocVertex();
      v->x = 500 * std::cos(a);
      v->y = 500 * std::sin(a);
      corners.push_back(v);
    }
    std::vector<Seg *> segs;
    for (int i = 0; i < sides; i++) {
      Seg *seg = test().bsp.AllocSeg();
      seg->start_vertex = corners[static_cast<size_t>(i)];
      seg->end_vertex = corners[static_cast<size_t>((i + 1) % sides)];
      segs.push_back(seg);
    }
    // Scrambled: every seventh seg in turn.
    std::vector<Seg *> scrambled;
    for (int i = 0; i < sides; i++) scrambled.push_back(segs[static_cast<size_t>(i * 7 % sides)]);

    Subsector *room = SubsectorOf(scrambled, 0, 0);
    ClockwiseOrder(room);
    std::vector<Seg *> sorted = SegsOf(room);
    ASSERT_EQ(sorted.size(), static_cast<size_t>(sides));
    EXPECT_TRUE(IsChained(sorted)) << sides;
    // Decreasing angle starts just below 360 at the first corner past 0 clockwise.
    EXPECT_EQ(sorted.front(), segs[1]) << sides;
  }
}

TEST_F(NodeTreeTest, ClockwiseOrderKeepsNeighboursWithinTheToleranceInOrder) {
  struct Case {
    double first, second;  // incoming angles, degrees from the middle
    bool swapped;
  };
  const Case cases[] = {
      {10.0004, 10.0, false},
      {10.0, 10.0004, false},
      {10.002, 10.0, false},
      {10.0, 10.002, true},
  };
  for (const Case &c : cases) {
    double r1 = c.first * M_PI / 180;
    double r2 = c.second * M_PI / 180;
    Seg *a = LooseSeg(1000 * std::cos(r1), 1000 * std::sin(r1), 0, -5);
    Seg *b = LooseSeg(1000 * std::cos(r2), 1000 * std::sin(r2), 0, -5);
    Subsector *pair = SubsectorOf({a, b}, 0, 0);
    ClockwiseOrder(pair);
    std::vector<Seg *> expected = c.swapped ? std::vector<Seg *>{b, a} : std::vector<Seg *>{a, b};
    EXPECT_EQ(SegsOf(pair), expected) << c.first << " " << c.second;
  }
}

TEST_F(NodeTreeTest, ClockwiseOrderAnglesAtTheMiddleAxes) {
  // Above the middle 90, below it 270, at the middle 270 too: the one at the
  // middle keeps its place behind the one below.
  Seg *above = LooseSeg(0, 10, 1, 1);
  Seg *below = LooseSeg(0, -10, 1, 1);
  Seg *at = LooseSeg(0, 0, 1, 1);
  Subsector *sub3 = SubsectorOf({above, below, at}, 0, 0);
  ClockwiseOrder(sub3);
  EXPECT_EQ(SegsOf(sub3), (std::vector<Seg *>{below, at, above}));
}

}  // namespace
