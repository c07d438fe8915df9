/*
 * Builds small trees by hand, stores each version 5 lump and compares its decoded fields with
 * literal numbers. The values are picked to need more than 16 bits or a flag in bit 31, so a field
 * written too narrow or without its flag fails the comparison.
 */
#include "bsp/gl_v5_writers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bsp/node_fields.h"
#include "bsp/node_writers_fixture_test_util.h"
#include "level/level.h"
#include "test_level.h"

namespace {

using GLV5WritersTest = NodeWritersTest;

// The lump cut into records of the given field widths (2 or 4 bytes).
std::vector<std::vector<uint32_t>> Fields(const Bytes &bytes, std::vector<int> widths) {
  size_t record_size = 0;
  for (int w : widths) record_size += static_cast<size_t>(w);
  std::vector<std::vector<uint32_t>> records;
  // Only whole records are decoded; the check after the loop fails when bytes are left over.
  for (size_t at = 0; at + record_size <= bytes.size(); at += record_size) {
    std::vector<uint32_t> fields;
    size_t f = at;
    for (int w : widths) {
      uint32_t value = 0;
      // The lowest byte comes first in the lump, so the bytes are taken from the last to the
      // first: EC FF reads as 0xFFEC.
      for (int i = w - 1; i >= 0; i--) value = value << 8 | bytes[f + static_cast<size_t>(i)];
      fields.push_back(value);
      f += static_cast<size_t>(w);
    }
    records.push_back(fields);
  }
  EXPECT_EQ(bytes.size() % record_size, 0u);
  return records;
}

TEST_F(GLV5WritersTest, SegsHave32BitVerticesAndPartners) {
  // Normal vertex 40000 and GL vertex 0: numbers that version 2 cannot hold.
  for (int i = 0; i < 40000; i++) V(i % 100, i / 100);
  // The filler vertices took numbers 0 to 39999, so a is 40000 and b is 40001.
  Vertex *a = V(0, 0), *b = V(64, 0);
  Vertex *split = V(32.5, 0, true);
  Linedef *two_sided = Line(a, b, 3);
  Seg *front = MakeSeg(a, split, two_sided, 0, 0);
  Seg *back = MakeSeg(split, a, two_sided, 1, 1);
  Twins(front, back);
  // Neither a linedef nor a twin: both fillers, 0xFFFF and 0xFFFFFFFF, are expected in this
  // record.
  MakeSeg(split, b, nullptr, 0, 2);
  test().bsp.next_seg_index = 3;

  test().StoreGL("GL_SEGS", V5GLSegLump(test().bsp));
  // start, end, linedef, side, partner
  EXPECT_EQ(Fields(Written("GL_SEGS", true), {4, 4, 2, 2, 4}),
            (std::vector<std::vector<uint32_t>>{{40000, 0x80000000u, 3, 0, 1},
                                                {0x80000000u, 40000, 3, 1, 0},
                                                {0x80000000u, 40001, 0xFFFF, 0, 0xFFFFFFFFu}}));
}

TEST_F(GLV5WritersTest, SubsectorsAndNodesHave32BitNumbers) {
  Vertex *a = V(0, 0), *b = V(64, 0);
  Seg *first = MakeSeg(a, b, nullptr, 0, 0);
  Seg *second = MakeSeg(b, a, nullptr, 0, 1);
  Subsector *right = test().bsp.AllocSubsector();
  *right = Subsector{first, 1, 0, 0, 0};
  // Number 70000 does not fit in 16 bits; it comes back below as the node's left child, with the
  // subsector flag.
  Subsector *left = test().bsp.AllocSubsector();
  *left = Subsector{second, 1, 70000, 0, 0};

  test().StoreGL("GL_SSECT", V5GLSubsectorLump(test().bsp));
  EXPECT_EQ(Fields(Written("GL_SSECT", true), {4, 4}),
            (std::vector<std::vector<uint32_t>>{{1, 0}, {1, 1}}));

  // The partition is marked long, so its dx is halved for the record: 40001 / 2 gives 20000.
  Node *root = test().bsp.AllocNode();
  *root = Node{10, -20, 40001, 0, {}, {}, -1, 1};
  // A box is given here as min x, min y, max x, max y but written in another order, so 1, 2, 3, 4
  // is stored as 4, 2, 1, 3.
  root->right = NodeChild{nullptr, right, BBox{1, 2, 3, 4}};
  root->left = NodeChild{nullptr, left, BBox{-5, -6, 7, 8}};
  // NumberNodes runs before the lump is made, and its order holds the single node that the lump's
  // count check expects.
  test().StoreGL("GL_NODES", V5GLNodeLump(test().bsp, NumberNodes(test().bsp, root)));
  // x, y, dx, dy, right box (max y, min y, min x, max x), left box, children
  EXPECT_EQ(Fields(Written("GL_NODES", true), {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 4, 4}),
            (std::vector<std::vector<uint32_t>>{
                {10, 0xFFEC, 20000, 0, 4, 2, 1, 3, 8, 0xFFFA, 0xFFFB, 7, 0x80000000u,
                 0x80000000u | 70000}}));
}

}  // namespace
