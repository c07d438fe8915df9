/*
 * Checks the bytes of the ZdoomGL forms against ones spelled out by hand, on a small tree of two
 * subsectors. BuildCutTriangle fills the fixture's build state and returns the nodes in writing
 * order; the tests pass that order to the form choice, the body writer and the lump writer. The
 * body calls read segs, subsectors and vertices from test().bsp, so the helper has to run first in
 * each test.
 */
#include "bsp/zdoom_gl_writer.h"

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

class ZdoomGLWriterTest : public NodeWritersTest {
 protected:
  // A triangle cut by a partition through a GL split vertex: the right
  // subsector is the wall piece and the back of a miniseg, closed loops.
  std::vector<Node *> BuildCutTriangle(double line_x) {
    // The split vertex lies halfway along b-c and is a GL vertex, so the lumps name it 3: the 3
    // map vertices plus its own index 0.
    Vertex *a = V(0, 0), *b = V(64, 0), *c = V(0, 64);
    Vertex *split = V(32, 32, true);
    Linedef *bottom = Line(a, b, 0);
    Linedef *slope = Line(b, c, 1);
    Linedef *left = Line(c, a, 2);
    // Right subsector: a->b, b->split, split->a (miniseg).
    Seg *s0 = MakeSeg(a, b, bottom, 0, 0);
    Seg *s1 = MakeSeg(b, split, slope, 0, 1);
    Seg *s2 = MakeSeg(split, a, nullptr, 0, 2);
    s0->next_seg = s1;
    s1->next_seg = s2;
    // Left subsector: split->c, c->a, a->split (miniseg).
    Seg *s3 = MakeSeg(split, c, slope, 0, 3);
    Seg *s4 = MakeSeg(c, a, left, 0, 4);
    Seg *s5 = MakeSeg(a, split, nullptr, 0, 5);
    s3->next_seg = s4;
    s4->next_seg = s5;
    // The writer takes the partner numbers from this link: s2 names 5 and s5 names 2.
    Twins(s2, s5);
    Subsector *right = test().bsp.AllocSubsector();
    *right = Subsector{s0, 3, 0, 0, 0};
    Subsector *left_sub = test().bsp.AllocSubsector();
    *left_sub = Subsector{s3, 3, 1, 0, 0};
    // The segs above are numbered by hand from 0 to 5, so the counter has to be moved on to 6
    // here.
    test().bsp.next_seg_index = 6;

    Node *root = test().bsp.AllocNode();
    *root = Node{0, 0, 32, 32, {}, {}, -1, 0};
    root->line_x = line_x;
    root->line_dx = root->line_dy = 32;
    root->right = NodeChild{nullptr, right, BBox{0, 0, 64, 32}};
    root->left = NodeChild{nullptr, left_sub, BBox{0, 0, 32, 64}};
    return NumberNodes(test().bsp, root);
  }

  static ExpectedBytes Head() {
    ExpectedBytes e;
    e.U32(3).U32(1).U32(32 * 65536).U32(32 * 65536);  // 3 map vertices, 1 GL vertex
    e.U32(2).U32(3).U32(3);                            // subsectors
    e.U32(6);                                          // segs: start, partner, line, side
    return e;
  }
};

TEST_F(ZdoomGLWriterTest, XglnStoresSegStartsPartnersAndSixteenBitLines) {
  std::vector<Node *> order = BuildCutTriangle(0);
  ASSERT_EQ(ChooseZdoomGLForm(order, 3), ZdoomGLForm::Xgln);
  ExpectedBytes e = Head();
  e.U32(0).U32(0xFFFFFFFF).U16(0).U8(0);
  e.U32(1).U32(0xFFFFFFFF).U16(1).U8(0);
  // The miniseg s2 starts at the split vertex and has no linedef, which is stored as 0xFFFF.
  e.U32(3).U32(5).U16(0xFFFF).U8(0);
  e.U32(3).U32(0xFFFFFFFF).U16(1).U8(0);
  e.U32(2).U32(0xFFFFFFFF).U16(2).U8(0);
  e.U32(0).U32(2).U16(0xFFFF).U8(0);
  e.U32(1).U16(0).U16(0).U16(32).U16(32);
  // Boxes go out as top, bottom, left, right, with the right child first: BBox{0, 0, 64, 32}
  // becomes 32, 0, 0, 64.
  e.U16(32).U16(0).U16(0).U16(64).U16(64).U16(0).U16(0).U16(32);
  // The high bit marks a child as a subsector, and the other bits are its index.
  e.U32(0x80000000u).U32(0x80000001u);
  EXPECT_EQ(ZdoomGLBody(test().bsp, ZdoomGLForm::Xgln, order, 3), e.bytes);
}

TEST_F(ZdoomGLWriterTest, FormsFollowFractionsAndLinedefCount) {
  std::vector<Node *> order = BuildCutTriangle(0);
  EXPECT_EQ(ChooseZdoomGLForm(order, 65534), ZdoomGLForm::Xgln);
  EXPECT_EQ(ChooseZdoomGLForm(order, 65535), ZdoomGLForm::Xgl2);
  order.front()->line_x = 0.5;
  order.front()->on_fractional_line = true;
  EXPECT_EQ(ChooseZdoomGLForm(order, 3), ZdoomGLForm::Xgl3);

  // XGL2 widens the linedef to 32 bits; XGL3 also stores the partition in
  // 16.16 fixed point.
  Bytes xgl2 = ZdoomGLBody(test().bsp, ZdoomGLForm::Xgl2, order, 3);
  Bytes xgln = ZdoomGLBody(test().bsp, ZdoomGLForm::Xgln, order, 3);
  EXPECT_EQ(xgl2.size(), xgln.size() + 6 * 2);
  Bytes xgl3 = ZdoomGLBody(test().bsp, ZdoomGLForm::Xgl3, order, 3);
  ASSERT_EQ(xgl3.size(), xgl2.size() + 8);
  ExpectedBytes node;
  node.U32(32768).U32(0).U32(32 * 65536).U32(32 * 65536);
  // The last 40 bytes are the node: 16 of partition, 16 of boxes and 8 of children. The partition
  // so spans end - 40 to end - 24, and 0.5 is stored as 0.5 * 65536 = 32768.
  EXPECT_EQ(Bytes(xgl3.end() - 40, xgl3.end() - 24), node.bytes);
}

TEST_F(ZdoomGLWriterTest, CompressedLumpInflatesToTheBody) {
  std::vector<Node *> order = BuildCutTriangle(0);
  Bytes lump = ZdoomGLLump(test().bsp, order, 3, 3, true);
  ASSERT_GT(lump.size(), 4u);
  EXPECT_EQ(std::string(lump.begin(), lump.begin() + 4), "ZGLN");
  Bytes body = ZdoomGLBody(test().bsp, ZdoomGLForm::Xgln, order, 3);
  // The spare bytes let a body that is slightly too long inflate and fail the comparison, rather
  // than fail inside uncompress.
  Bytes inflated(body.size() + 16);
  uLongf length = inflated.size();
  // zlib reads length as the size of the buffer and sets it to the bytes written. The four
  // signature bytes stand before the compressed data, so they are skipped.
  ASSERT_EQ(uncompress(inflated.data(), &length, lump.data() + 4, lump.size() - 4), Z_OK);
  inflated.resize(length);
  EXPECT_EQ(inflated, body);
  Bytes plain = ZdoomGLLump(test().bsp, order, 3, 3, false);
  EXPECT_EQ(std::string(plain.begin(), plain.begin() + 4), "XGLN");
  EXPECT_EQ(Bytes(plain.begin() + 4, plain.end()), body);
}

}  // namespace
