/*
 * Places vertices, segs, subsectors and nodes in a fixture level by hand, runs a writer, and
 * compares the stored lump, cut into 16-bit fields, with records worked out in advance. The seg
 * tests set next_seg_index themselves because the seg writers check their count against it; the V
 * helper keeps the vertex counts in step. Failure tests make a counter, a number or the node array
 * disagree with what is written and then look for the message in the host's fatal text.
 */
#include "bsp/node_writers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bsp/node_fields.h"
#include "bsp/node_writers_fixture_test_util.h"
#include "base/report.h"
#include "level/level.h"
#include "test_host.h"
#include "test_level.h"

namespace {


TEST_F(NodeWritersTest, SegsComeOutInNumberOrderWithAngleAndOffset) {
  Vertex *a = V(0, 0), *b = V(100, 0), *c = V(100, 50);
  Linedef *line = Line(a, b, 7);
  Linedef *wall = Line(b, c, 8);
  // Both points lie 10.2 units from the end their side starts at: 10.2 from (0,0) for side 0, and
  // 100 - 89.8 from (100,0) for side 1. Rounded up, both offsets come out as 11.
  Vertex *near_start = V(10.2, 0), *near_end = V(89.8, 0);
  // Array order differs from number order; the miniseg and the collapsed
  // seg are left out of SEGS.
  MakeSeg(near_end, a, line, 1, 3, 180);
  MakeSeg(c, a, nullptr, 0, 2, 206.5);
  MakeSeg(near_start, b, line, 0, 0, 90);
  MakeSeg(b, c, wall, 0, 1, 270)->collapsed = 1;
  MakeSeg(c, b, wall, 1, 4, 359.99);
  // Three of the five segs reach SEGS, and the writer's count is held against this value. The gaps
  // left by numbers 1 and 2 do no harm.
  test().bsp.next_seg_index = 3;

  test().Store("SEGS", SegLump(test().bsp));
  // start, end, angle, linedef, side, offset
  EXPECT_EQ(Fields16(Written("SEGS", false), 12),
            (Records16{{3, 1, 16384, 7, 0, 11},
                       {4, 0, 32768, 7, 1, 11},
                       {2, 1, 65534, 8, 1, 0}}));
}

// The last two cases show the fraction being cut off: 359.99 degrees is about 65534.18 units and
// 45.0001 about 8192.02. 270 degrees gives 49152, above the signed range, so the fields are read
// back unsigned.
TEST_F(NodeWritersTest, SegAnglesTruncateToSixteenBits) {
  const struct {
    double degrees;
    int written;
  } cases[] = {{0, 0}, {90, 16384}, {270, 49152}, {359.99, 65534}, {45.0001, 8192}};
  Vertex *a = V(0, 0), *b = V(10, 0);
  Linedef *line = Line(a, b, 0);
  int n = 0;
  // Seg numbers follow the order of the table, so record i belongs to case i.
  for (const auto &c : cases) MakeSeg(a, b, line, 0, n++, c.degrees);
  test().bsp.next_seg_index = n;

  test().Store("SEGS", SegLump(test().bsp));
  Records16 records = Fields16(Written("SEGS", false), 12);
  ASSERT_EQ(records.size(), std::size(cases));
  for (size_t i = 0; i < records.size(); i++)
    EXPECT_EQ(records[i][2], cases[i].written) << cases[i].degrees << " degrees";
}

TEST_F(NodeWritersTest, GLSegsKeepMinisegsAndNamePartners) {
  // GL vertices are counted apart from normal ones, so split has index 0 just as a does. The top
  // bit tells them apart in the lump, where split appears as 0x8000.
  Vertex *a = V(0, 0), *b = V(64, 0), *split = V(32.5, 0.25, true);
  Linedef *two_sided = Line(a, b, 3);
  Linedef *one_sided = Line(b, a, 4);
  Seg *front = MakeSeg(a, split, two_sided, 0, 0);
  Seg *back = MakeSeg(split, a, two_sided, 1, 1);
  Twins(front, back);
  // A wall with no twin, so its partner field must be 0xFFFF.
  MakeSeg(b, a, one_sided, 0, 2);
  Seg *mini = MakeSeg(split, b, nullptr, 0, 3);
  Seg *mini_back = MakeSeg(b, split, nullptr, 0, 4);
  Twins(mini, mini_back);
  test().bsp.next_seg_index = 5;

  test().StoreGL("GL_SEGS", GLSegLump(test().bsp));
  // start, end, linedef, side, partner
  EXPECT_EQ(Fields16(Written("GL_SEGS", true), 10),
            (Records16{{0, 0x8000, 3, 0, 1},
                       {0x8000, 0, 3, 1, 0},
                       {1, 0, 4, 0, 0xFFFF},
                       {0x8000, 1, 0xFFFF, 0, 4},
                       {1, 0x8000, 0xFFFF, 0, 3}}));
}

TEST_F(NodeWritersTest, PartnerRemovedByRoundingIsWrittenAsNone) {
  Vertex *a = V(0, 0), *b = V(64, 0), *c = V(0.5, 0.5);
  Linedef *line = Line(a, b, 0);
  Seg *kept = MakeSeg(a, b, line, 0, 0);
  // The twin pointer of the kept seg still leads here after the removal. The writer has to look at
  // the partner's state and write 0xFFFF, not the marker number.
  Seg *gone = MakeSeg(c, a, line, 1, RemovedSeg);
  gone->collapsed = 1;
  Twins(kept, gone);
  test().bsp.next_seg_index = 1;

  test().StoreGL("GL_SEGS", GLSegLump(test().bsp));
  EXPECT_EQ(Fields16(Written("GL_SEGS", true), 10), (Records16{{0, 1, 0, 0, 0xFFFF}}));
}

TEST_F(NodeWritersTest, UnnumberedSegIsAnInternalError) {
  Vertex *a = V(0, 0), *b = V(64, 0);
  Linedef *line = Line(a, b, 0);
  MakeSeg(a, b, line, 0, 0);
  // A seg still at -1 was never given a number. Unlike a removed seg, which is passed over, it
  // must stop the writer.
  MakeSeg(b, a, line, 1, -1);
  test().bsp.next_seg_index = 1;

  EXPECT_FATAL(host, test().Store("SEGS", SegLump(test().bsp)));
  // Named by its place, so the text is the same on every run.
  EXPECT_NE(host.fatal.find("Seg from (64.0,0.0) to (0.0,0.0) never reached a subsector !"),
            std::string::npos)
      << host.fatal;
}

TEST_F(NodeWritersTest, SegCountMustMatchTheNumbering) {
  Vertex *a = V(0, 0), *b = V(64, 0);
  MakeSeg(a, b, Line(a, b, 0), 0, 0);
  // One seg more than exists, so the count check fails even though the single record is fine.
  test().bsp.next_seg_index = 2;
  EXPECT_FATAL(host, test().StoreGL("GL_SEGS", GLSegLump(test().bsp)));
  EXPECT_NE(host.fatal.find("PutGLSegs miscounted (1 != 2)"), std::string::npos);
}

TEST_F(NodeWritersTest, VertexLumpsInBothGLVersions) {
  // Negative coordinates show that truncation goes toward zero: -1.75 becomes -1, where rounding
  // down would give -2.
  V(-1.75, 2.5);
  V(10.5, -3.25, true);
  V(64, 64);

  test().Store("VERTEXES", VertexLump(test().bsp, false));
  EXPECT_EQ(Fields16(Written("VERTEXES", false), 4, true), (Records16{{-1, 2}, {64, 64}}));

  test().StoreGL("GL_VERT", VertexLump(test().bsp, true));
  EXPECT_EQ(Fields16(Written("GL_VERT", true), 4, true), (Records16{{10, -3}}));

  test().StoreGL("GL_VERT", FixedGLVertexLump(test().bsp, "gNd2"));
  Bytes v2 = Written("GL_VERT", true);
  // Four bytes of magic and one vertex of two 32-bit coordinates.
  ASSERT_EQ(v2.size(), 12u);
  EXPECT_EQ(std::string(v2.begin(), v2.begin() + 4), "gNd2");
  auto get32 = [&](size_t at) {
    // The top byte is widened to unsigned before the shift, so a set sign bit does not overflow an
    // int.
    return static_cast<int32_t>(v2[at] | v2[at + 1] << 8 | v2[at + 2] << 16 |
                                static_cast<uint32_t>(v2[at + 3]) << 24);
  };
  EXPECT_EQ(get32(4), 688128);
  EXPECT_EQ(get32(8), -212992);
}

TEST_F(NodeWritersTest, VertexNumbersPastBit15StayNormalAndOverflowIsWarned) {
  // The kind of a vertex is kept apart from its number, so normal vertex
  // 32768 is still a normal vertex.
  for (int i = 0; i < 32769; i++) V(i % 100, i / 100);
  test().Store("VERTEXES", VertexLump(test().bsp, false));
  // Passing the limit warns but cuts nothing off: all 32769 vertices are in the lump.
  EXPECT_EQ(Written("VERTEXES", false).size(), 32769u * 4);
  EXPECT_EQ(host.CountMessages(
                "Warning: Number of vertices (32769) has OVERFLOWED the normal limit!\n"),
            1);
  EXPECT_EQ(test().host.report.serious_warnings(), 1);

  // Only the map's own vertices, but the warning counts them all.
  test().Store("VERTEXES", VertexLump(test().bsp, false, 3));
  EXPECT_EQ(Fields16(Written("VERTEXES", false), 4, true), (Records16{{0, 0}, {1, 0}, {2, 0}}));
  EXPECT_EQ(test().host.report.serious_warnings(), 2);

  // Raises the level's total without adding a vertex, so the writer finds one fewer than it
  // expects.
  test().level.normal_vertex_count++;
  EXPECT_FATAL(host, test().Store("VERTEXES", VertexLump(test().bsp, false)));
  EXPECT_NE(host.fatal.find("PutVertices miscounted (32769 != 32770)"), std::string::npos);
}

TEST_F(NodeWritersTest, SubsectorRecordsGiveCountAndFirstSeg) {
  Vertex *a = V(0, 0), *b = V(64, 0);
  // Segs 0 and 1 form the first subsector and seg 2 the second, giving the records {2, 0} and {1,
  // 2}.
  Seg *first = MakeSeg(a, b, nullptr, 0, 0);
  Seg *second = MakeSeg(b, a, nullptr, 0, 1);
  Seg *third = MakeSeg(a, b, nullptr, 0, 2);
  first->next_seg = second;
  for (auto [list, total] : {std::pair{first, 2}, std::pair{third, 1}}) {
    Subsector *subsector = test().bsp.AllocSubsector();
    subsector->seg_list = list;
    subsector->seg_total = total;
  }
  test().StoreGL("GL_SSECT", SubsectorLump(test().bsp, true));
  EXPECT_EQ(Fields16(Written("GL_SSECT", true), 4), (Records16{{2, 0}, {1, 2}}));
  test().Store("SSECTORS", SubsectorLump(test().bsp, false));
  EXPECT_EQ(Fields16(Written("SSECTORS", false), 4), (Records16{{2, 0}, {1, 2}}));
}

TEST_F(NodeWritersTest, NodesAreWrittenChildrenFirstRightBeforeLeft) {
  auto leaf = [this](int number) {
    Subsector *subsector = test().bsp.AllocSubsector();
    subsector->out_index = number;
    return subsector;
  };
  // The root is allocated before its child, so writing in array order would put it first and fail
  // the test.
  Node *root = test().bsp.AllocNode();
  Node *left = test().bsp.AllocNode();
  *root = Node{10, 20, 40001, -40001, {}, {}, -1, 1};
  root->right = NodeChild{nullptr, leaf(5), BBox{1, 2, 3, 4}};
  root->left = NodeChild{left, nullptr, BBox{-5, -6, 7, 8}};
  *left = Node{-3, 4, 7, -9, {}, {}, -1, 0};
  left->right = NodeChild{nullptr, leaf(0), BBox{0, 0, 0, 0}};
  left->left = NodeChild{nullptr, leaf(1), BBox{0, 0, 0, 0}};

  // NumberNodes runs while the arguments are evaluated, so the child numbers are set before
  // NodeLump reads them.
  test().StoreGL("GL_NODES", NodeLump(test().bsp, true, NumberNodes(test().bsp, root)));
  // x, y, dx, dy, right box (max y, min y, min x, max x), left box, children
  EXPECT_EQ(Fields16(Written("GL_NODES", true), 28, true),
            (Records16{{-3, 4, 7, -9, 0, 0, 0, 0, 0, 0, 0, 0, -32768, -32767},
                       {10, 20, 20000, -20000, 4, 2, 1, 3, 8, -6, -5, 7, -32763, 0}}));
  EXPECT_EQ(left->out_index, 0);
  EXPECT_EQ(root->out_index, 1);
  EXPECT_EQ(test().bsp.next_node_index, 2);
}

TEST_F(NodeWritersTest, NodeFailures) {
  // A null root gives an empty order, which agrees with a level that has no nodes, so an empty
  // lump is correct and not an error.
  test().Store("NODES", NodeLump(test().bsp, false, NumberNodes(test().bsp, nullptr)));
  EXPECT_TRUE(Written("NODES", false).empty());

  Node *root = test().bsp.AllocNode();
  // The right child is left with neither a node nor a subsector, which NumberNodes refuses.
  root->left.child_subsector = test().bsp.AllocSubsector();
  EXPECT_FATAL(host, NumberNodes(test().bsp, root));
  EXPECT_NE(host.fatal.find("Bad right child in node 0"), std::string::npos);

  // This node is complete, but the broken root is still in the node array. Numbering from here
  // reaches one node of two, and NodeLump reports the difference.
  Node *orphan = test().bsp.AllocNode();
  orphan->right.child_subsector = root->left.child_subsector;
  orphan->left.child_subsector = root->left.child_subsector;
  EXPECT_FATAL(host, test().Store("NODES", NodeLump(test().bsp, false, NumberNodes(test().bsp, orphan))));
  EXPECT_NE(host.fatal.find("PutNodes miscounted (1 != 2)"), std::string::npos);
}

}  // namespace
