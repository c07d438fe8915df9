/*
 * Builds a one-node tree by hand, stores it, and compares the NODES bytes with a body worked out
 * field by field. The compressed form must inflate to that same body, which ties the two forms
 * together. The last test breaks the tree on purpose to reach an internal error.
 */
#include "bsp/xnod_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bsp/node_fields.h"
#include "bsp/node_writers_fixture_test_util.h"
#include "level/level.h"
#include "test_level.h"

namespace {

class XnodWriterTest : public NodeWritersTest {
 protected:
  // Two map vertices and one split between them; the split's left piece
  // is a subsector alone, its right piece shares one with the back wall.
  Node *BuildSplitWall() {
    Vertex *a = V(0, 0), *b = V(64, 0);
    Vertex *split = V(32.5, 0.25);
    // The split is the third vertex made, number 2, so it is the one vertex written as new.
    test().level.map_vertex_count = 2;
    Linedef *wall = Line(a, b, 0);
    Linedef *back = Line(b, a, 1);
    Seg *left_piece = MakeSeg(a, split, wall, 0, 0);
    Seg *right_piece = MakeSeg(split, b, wall, 0, 1);
    Seg *back_wall = MakeSeg(b, a, back, 1, 2);
    right_piece->next_seg = back_wall;
    Subsector *first = test().bsp.AllocSubsector();
    *first = Subsector{left_piece, 1, 0, 0, 0};
    Subsector *second = test().bsp.AllocSubsector();
    *second = Subsector{right_piece, 2, 1, 0, 0};
    // Must equal the seg counts of the two subsectors, 1 + 2, as it is written ahead of the seg
    // records.
    test().bsp.next_seg_index = 3;

    Node *root = test().bsp.AllocNode();
    *root = Node{32, 0, 0, 64, {}, {}, -1, 0};
    root->right = NodeChild{nullptr, first, BBox{0, 0, 32, 0}};
    root->left = NodeChild{nullptr, second, BBox{32, 0, 64, 1}};
    return root;
  }

  static Bytes ExpectedBody() {
    ExpectedBytes e;
    // In 16.16 fixed point 32.5 is 32 * 65536 + 32768 and 0.25 is 16384.
    e.U32(2).U32(1).U32(32 * 65536 + 32768).U32(16384);  // vertices: 2 own, 1 new
    e.U32(2).U32(1).U32(2);                                // subsectors' seg counts
    e.U32(3);                                              // segs
    e.U32(0).U32(2).U16(0).U8(0);
    e.U32(2).U32(1).U16(0).U8(0);
    e.U32(1).U32(0).U16(1).U8(1);
    e.U32(1);  // nodes
    e.U16(32).U16(0).U16(0).U16(64);
    // Boxes go out as top, bottom, left, right, the right child's first: BBox{32, 0, 64, 1}
    // becomes 1, 0, 32, 64.
    e.U16(0).U16(0).U16(0).U16(32).U16(1).U16(0).U16(32).U16(64);
    // The high bit marks a child as a subsector; the low bits hold its number, here 0 and 1.
    e.U32(0x80000000u).U32(0x80000001u);
    return e.bytes;
  }
};

TEST_F(XnodWriterTest, NodesHoldEverythingAndSegsAndSubsectorsAreEmpty) {
  Node *root = BuildSplitWall();
  StoreXnod(test(), NumberNodes(test().bsp, root), 2, false);
  EXPECT_TRUE(Written("SEGS", false).empty());
  EXPECT_TRUE(Written("SSECTORS", false).empty());
  Bytes nodes = Written("NODES", false);
  ASSERT_GE(nodes.size(), 4u);
  EXPECT_EQ(std::string(nodes.begin(), nodes.begin() + 4), "XNOD");
  EXPECT_EQ(Bytes(nodes.begin() + 4, nodes.end()), ExpectedBody());
}

TEST_F(XnodWriterTest, CompressedNodesInflateToTheSameBody) {
  Node *root = BuildSplitWall();
  StoreXnod(test(), NumberNodes(test().bsp, root), 2, true);
  Bytes nodes = Written("NODES", false);
  ASSERT_GE(nodes.size(), 6u);
  EXPECT_EQ(std::string(nodes.begin(), nodes.begin() + 4), "ZNOD");
  EXPECT_EQ(nodes[4], 0x78);  // a zlib stream, not raw deflate
  Bytes body = ExpectedBody();
  // The spare 16 bytes let a slightly too long body inflate and fail the comparison, instead of
  // stopping uncompress for lack of room.
  Bytes inflated(body.size() + 16);
  // Holds the room available going in and the real length coming out, to which the buffer is then
  // cut.
  uLongf length = inflated.size();
  ASSERT_EQ(uncompress(inflated.data(), &length, nodes.data() + 4, nodes.size() - 4), Z_OK);
  inflated.resize(length);
  EXPECT_EQ(inflated, body);
}

TEST_F(XnodWriterTest, ASegOnAGLVertexIsAnInternalError) {
  Node *root = BuildSplitWall();
  // The first GL vertex has index 0, the same as a map vertex, so the writer has to look at the
  // kind and not just the number.
  test().bsp.SubsectorAt(0)->seg_list->end_vertex = V(1, 1, true);
  EXPECT_FATAL(host, StoreXnod(test(), NumberNodes(test().bsp, root), 2, false));
  EXPECT_NE(host.fatal.find("XNOD seg uses GL vertex 0"), std::string::npos);
}

}  // namespace
