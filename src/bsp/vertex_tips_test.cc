/*
 * Exercises the tip lists, the probing of directions against them, and the vertices made by splits
 * and degenerate segs. Tests either link tips by hand, which fixes the angles exactly, or let
 * BuildVertexTips and MakeSplitVertex derive them from coordinates. Both ways end in the build's
 * one set of lists, which is then read back from a vertex's first tip. Angles are in degrees,
 * counterclockwise from east. Internal errors are caught by EXPECT_FATAL and their text is looked
 * up in host.fatal.
 */
#include "bsp/vertex_tips.h"

#include <gtest/gtest.h>

#include <vector>

#include "bsp/seg_geometry.h"
#include "bsp/tree_fixture_test_util.h"
#include "base/report.h"
#include "level/level.h"
#include "test_level.h"

namespace {

class VertexTipsTest : public TreeFixture {
 protected:
  // Goes through AddTip itself, so the list order under test is the real one. The returned pointer
  // lets a test tell apart tips of equal angle.
  VertexTip *Tip(Vertex *v, double angle, Sector *left, Sector *right) {
    VertexTip *tip = test().bsp.AllocVertexTip();
    tip->angle = angle;
    tip->left_sector = left;
    tip->right_sector = right;
    AddTip(test().bsp.tips(), v, tip);
    return tip;
  }

  // Follows next_tip alone, so the backward links need checks of their own. A vertex that was
  // never given a tip yields an empty vector, as First returns null for it.
  std::vector<VertexTip *> TipsOf(const Vertex *v) {
    std::vector<VertexTip *> tips;
    for (VertexTip *t = test().bsp.tips().First(v); t; t = t->next_tip) tips.push_back(t);
    return tips;
  }
};

TEST_F(VertexTipsTest, AddTipSortsByAngleAndKeepsNearTiesInArrivalOrder) {
  Vertex *v = VertexAtPoint(0, 0);
  VertexTip *a = Tip(v, 90, nullptr, nullptr);
  // The walk back from the tail runs off the front here, so this tip must replace the list's first
  // one.
  VertexTip *b = Tip(v, 0, nullptr, nullptr);
  VertexTip *c = Tip(v, 180, nullptr, nullptr);
  EXPECT_EQ(TipsOf(v), (std::vector<VertexTip *>{b, a, c}));

  Vertex *w = VertexAtPoint(1, 1);
  VertexTip *t1 = Tip(w, 10, nullptr, nullptr);
  VertexTip *t2 = Tip(w, 10.0005, nullptr, nullptr);
  // 10.0005 is within the tolerance of 1/1024 (about 0.00098) of 10, so the walk back stops at t2
  // at once and t3 lands behind it. A strict sort by angle would put t3 before t2.
  VertexTip *t3 = Tip(w, 10, nullptr, nullptr);
  EXPECT_EQ(TipsOf(w), (std::vector<VertexTip *>{t1, t2, t3}));
  // The backward links mirror the forward ones.
  EXPECT_EQ(t3->prev_tip, t2);
  EXPECT_EQ(t2->prev_tip, t1);
  EXPECT_EQ(t1->prev_tip, nullptr);
}

TEST_F(VertexTipsTest, ProbeFindsTheGapOrTheWallAlongTheDirection) {
  Sector *a = NewSector();
  Sector *b = NewSector();
  // Two walls meeting at right angles: sector a lies between 0 and 90.
  Vertex *corner = VertexAtPoint(0, 0);
  // The gap between two neighbouring tips is named twice: as the left of the lower one and the
  // right of the higher one. Both must agree, since a probe reads just one of them.
  Tip(corner, 0, a, nullptr);
  Tip(corner, 90, nullptr, a);
  // A two-sided wall leaving toward 180.
  Vertex *joint = VertexAtPoint(5, 5);
  Tip(joint, 0, a, b);
  Tip(joint, 180, b, a);

  struct Case {
    Vertex *vertex;
    double dx, dy;
    ProbeResult expected;
  };
  // Direction (1, 1) is 45 degrees: the tip at 0 is not beyond it, the tip at 90 is, so that tip's
  // right sector a is the answer. A direction within the tolerance of a tip returns that tip's two
  // sides with open 0, before any gap is looked for.
  const Case cases[] = {
      {corner, 1, 1, {1, a, a}},                 // inside the corner
      {corner, -1, 0, {0, nullptr, nullptr}},    // past the last tip: its left, the void
      {corner, 10, 0, {0, a, nullptr}},          // exactly along a wall
      {corner, 1, -0.0000087, {0, nullptr, nullptr}},  // 359.9995: no wrap-around to 0
      {joint, -3, 0, {0, b, a}},                 // along a two-sided wall: closed anyway
      {joint, 0, 1, {1, a, a}},                  // between 0 and 180: right side of 180
  };
  for (const Case &c : cases) {
    ProbeResult r = ProbeVertex(test().bsp.tips().First(c.vertex), c.vertex, c.dx, c.dy);
    EXPECT_EQ(r.open, c.expected.open) << c.dx << "," << c.dy;
    EXPECT_EQ(r.left, c.expected.left) << c.dx << "," << c.dy;
    EXPECT_EQ(r.right, c.expected.right) << c.dx << "," << c.dy;
  }
}

TEST_F(VertexTipsTest, ProbeOfAVertexWithoutTipsIsAnInternalError) {
  Vertex *v = VertexAtPoint(3, 4);
  v->index = 7;
  // With no tips the search for a nearby wall has nothing to visit, and the failure must come
  // before the gap search reads the first tip.
  EXPECT_FATAL(host, ProbeVertex(test().bsp.tips().First(v), v, 1, 0));
  EXPECT_NE(host.fatal.find("INTERNAL ERROR: *** Vertex 7 has no tips ! ***"),
            std::string::npos);
}

TEST_F(VertexTipsTest, BuildVertexTipsGivesEveryLineTwoTipsFacingEachOther) {
  Sector *inside = NewSector();
  Sector *outside = NewSector();
  Linedef *one_sided = Wall(0, 0, 0, 64, inside);
  Linedef *two_sided = Wall(0, 64, 64, 64, inside, outside);
  // Both ends are one vertex, so that vertex collects the two tips; a line without length is not
  // skipped.
  Linedef *zero_length = Wall(64, 0, 64, 0, inside);
  BuildVertexTips(test().bsp);

  Vertex *v00 = one_sided->start_vertex;
  ASSERT_EQ(TipsOf(v00).size(), 1u);
  // The wall runs north from here, so its tip points to 90 with the line's own left and right
  // unchanged.
  EXPECT_EQ(test().bsp.tips().First(v00)->angle, 90);
  EXPECT_EQ(test().bsp.tips().First(v00)->left_sector, nullptr);
  EXPECT_EQ(test().bsp.tips().First(v00)->right_sector, inside);

  // (0,64) ends the one-sided wall (looking back south) and starts the
  // two-sided one (looking east): sorted 0 then 270.
  std::vector<VertexTip *> tips = TipsOf(two_sided->start_vertex);
  ASSERT_EQ(tips.size(), 2u);
  EXPECT_EQ(tips[0]->angle, 0);
  EXPECT_EQ(tips[0]->left_sector, outside);
  EXPECT_EQ(tips[0]->right_sector, inside);
  // At a line's end the tip looks back along it, which swaps the sides: the right sector, inside,
  // is now on the left.
  EXPECT_EQ(tips[1]->angle, 270);
  EXPECT_EQ(tips[1]->left_sector, inside);
  EXPECT_EQ(tips[1]->right_sector, nullptr);

  std::vector<VertexTip *> far_end = TipsOf(two_sided->end_vertex);
  ASSERT_EQ(far_end.size(), 1u);
  EXPECT_EQ(far_end[0]->angle, 180);
  EXPECT_EQ(far_end[0]->left_sector, inside);
  EXPECT_EQ(far_end[0]->right_sector, outside);

  EXPECT_EQ(TipsOf(zero_length->start_vertex).size(), 2u);
}

TEST_F(VertexTipsTest, SplitVertexNumberingFollowsTheNodeKinds) {
  struct Mode {
    int normal, gl, v1;
    bool expected_gl;
    int expected_index;
    int expected_copy;  // -1: no copy
  };
  // With both node kinds and v1 off, the split takes GL number 0 and a copy takes normal number
  // 500. With v1 on, one normal-numbered vertex serves both. Without normal nodes there is nothing
  // to copy for.
  const Mode modes[] = {
      {1, 1, 0, true, 0, 500},
      {1, 1, 1, false, 500, -1},
      {0, 1, 0, true, 0, -1},
  };
  for (const Mode &m : modes) {
    host.info.v1_gl_vertices = m.v1;  // the build's settings come from the host
    StartAgain();
    Linedef *line = Wall(0, 0, 10, 0, NewSector());
    Level &level = test().level;
    // Set after Wall has made its vertices, so the next numbers handed out are exactly 500 and 0.
    level.normal_vertex_count = 500;
    level.gl_vertex_count = 0;
    level.make_normal_nodes = m.normal;
    level.make_gl_nodes = m.gl;

    Vertex *v = MakeSplitVertex(test().bsp, SideSeg(line, 0), 4, 0);
    EXPECT_EQ(v->is_gl, m.expected_gl) << m.normal << m.gl << m.v1;
    EXPECT_EQ(v->index, m.expected_index) << m.normal << m.gl << m.v1;
    if (m.expected_copy < 0) {
      EXPECT_EQ(v->normal_copy, nullptr);
    } else {
      ASSERT_NE(v->normal_copy, nullptr);
      EXPECT_EQ(v->normal_copy->index, m.expected_copy);
      EXPECT_EQ(v->normal_copy->x, 4);
      // Tips are linked to the split vertex itself; the copy has just a position, a reference
      // count and a number.
      EXPECT_EQ(test().bsp.tips().First(v->normal_copy), nullptr);
    }
  }
}

TEST_F(VertexTipsTest, SplitVertexTipsLookBothWaysAlongTheSeg) {
  Sector *s = NewSector();
  Sector *t = NewSector();
  Linedef *one_sided = Wall(0, 0, 10, 0, s);
  Linedef *two_sided = Wall(0, 5, 0, 15, s, t);
  Seg *lone = SideSeg(one_sided, 0);
  Seg *right = SideSeg(two_sided, 0);
  Seg *left = SideSeg(two_sided, 1);
  // MakeSplitVertex takes the far sector from the twin and counts 4 references instead of 2 when
  // there is one, so the pair must be linked before the split.
  right->twin = left;
  left->twin = right;

  Vertex *v = MakeSplitVertex(test().bsp, lone, 2.5, 0);
  EXPECT_EQ(v->ref_count, 2);
  EXPECT_EQ(v->x, 2.5);
  std::vector<VertexTip *> tips = TipsOf(v);
  ASSERT_EQ(tips.size(), 2u);
  // The tip toward the start is added first, yet 0 sorts ahead of 180.
  EXPECT_EQ(tips[0]->angle, 0);  // toward the end
  EXPECT_EQ(tips[0]->left_sector, nullptr);
  EXPECT_EQ(tips[0]->right_sector, s);
  EXPECT_EQ(tips[1]->angle, 180);  // back toward the start
  EXPECT_EQ(tips[1]->left_sector, s);
  EXPECT_EQ(tips[1]->right_sector, nullptr);

  Vertex *w = MakeSplitVertex(test().bsp, right, 0, 7);
  EXPECT_EQ(w->ref_count, 4);
  tips = TipsOf(w);
  ASSERT_EQ(tips.size(), 2u);
  EXPECT_EQ(tips[0]->angle, 90);
  EXPECT_EQ(tips[0]->left_sector, t);
  EXPECT_EQ(tips[0]->right_sector, s);
}

TEST_F(VertexTipsTest, DegenerateVertexStepsToTheNextIntegerPosition) {
  Vertex *start = VertexAtPoint(10.2, 5.7);
  Vertex *end = VertexAtPoint(10.4, 5.9);
  start->ref_count = 3;
  Vertex *v = NewVertexDegenerate(test().bsp, start, end);
  // The offset (0.2, 0.2) scales to a unit step of about (0.707, 0.707). One step gives (10.907,
  // 6.407): x still truncates to 10, but y went from 5 to 6, and a change in either coordinate
  // ends the loop.
  EXPECT_NEAR(v->x, 10.2 + std::sqrt(0.5), 1e-9);
  EXPECT_NEAR(v->y, 5.7 + std::sqrt(0.5), 1e-9);
  EXPECT_EQ(v->ref_count, 3);
  EXPECT_EQ(v->index, 2);  // normal-numbered after the two map vertices
  EXPECT_EQ(test().bsp.tips().First(v), nullptr);

  test().level.make_normal_nodes = 0;
  Vertex *gl = NewVertexDegenerate(test().bsp, start, end);
  EXPECT_TRUE(gl->is_gl);
  EXPECT_EQ(gl->index, 0);  // the first GL vertex

  // A start and end at one place give no direction to step in; the length is checked before the
  // division by it.
  EXPECT_FATAL(host, NewVertexDegenerate(test().bsp, start, start));
  EXPECT_NE(host.fatal.find("NewVertexDegenerate: bad delta !"), std::string::npos);
}

}  // namespace
