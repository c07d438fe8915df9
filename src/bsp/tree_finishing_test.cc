/*
 * Runs the finishing passes on small hand-linked subsectors and checks the resulting lists, output
 * numbers, flags and messages. The fixture builds vertices, lines, sectors and segs straight into
 * a test level, so a test can hold pointers to records and look at them after a pass has unlinked
 * them. Warnings and fatal errors are read back from the host, which outlives each level.
 */
#include "bsp/tree_finishing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/report.h"
#include "level/level.h"
#include "test_host.h"
#include "test_level.h"

namespace {

// A hand-made finished tree: subsectors whose segs are given corner by
// corner, in clockwise order, the way the node builder leaves them.
class TreeFinishingTest : public ::testing::Test {
 protected:
  // Several tests compare the text or the count of minor warnings.
  TreeFinishingTest() { host.info.show_minor_warnings = true; }

  TestLevel &test() { return *level_; }
  // A fresh level, as the next test would get it.
  void StartAgain() { level_ = std::make_unique<TestLevel>(host); }

  // Makes a new record on each call, even for a position already used; the closure test needs two
  // records at one place.
  Vertex *V(double x, double y) {
    Vertex *v = test().level.AllocVertex();
    v->x = x;
    v->y = y;
    v->index = test().level.normal_vertex_count++;
    return v;
  }

  Linedef *Line(int index) {
    Linedef *line = test().level.AllocLinedef();
    line->index = index;
    return line;
  }

  Sector *SectorNumbered(int index, int tag = 0) {
    Sector *sector = test().level.AllocSector();
    sector->index = index;
    sector->tag = tag;
    // Tags 900 to 999 make the sector one that IsPlainSector turns down, so 950 does and the
    // default 0 does not.
    sector->special_tag = tag >= 900 && tag <= 999;
    return sector;
  }

  // linedef none makes a miniseg.
  Seg *MakeSeg(Vertex *start, Vertex *end, Linedef *linedef = nullptr,
               Sector *sector = nullptr) {
    Seg *seg = test().bsp.AllocSeg();
    seg->start_vertex = start;
    seg->end_vertex = end;
    seg->linedef = linedef;
    seg->sector = sector;
    seg->out_index = -1;
    return seg;
  }

  // Links the segs in the order given, overwriting their next_seg. The number is the place in the
  // level's array, so SubsectorAt(1) is the second one made. The middle divides by the seg count,
  // so at least one seg is needed.
  Subsector *MakeSubsector(const std::vector<Seg *> &segs) {
    Subsector *subsector = test().bsp.AllocSubsector();
    subsector->out_index = test().bsp.subsectors.count() - 1;
    double sx = 0, sy = 0;
    for (size_t i = 0; i < segs.size(); i++) {
      segs[i]->next_seg = i + 1 < segs.size() ? segs[i + 1] : nullptr;
      sx += segs[i]->start_vertex->x + segs[i]->end_vertex->x;
      sy += segs[i]->start_vertex->y + segs[i]->end_vertex->y;
    }
    subsector->seg_list = segs.empty() ? nullptr : segs[0];
    // Each seg adds both its ends, hence twice the count: a square from 0 to 64 sums to 256 over
    // 8, which is 32.
    subsector->middle_x = sx / (2.0 * segs.size());
    subsector->middle_y = sy / (2.0 * segs.size());
    return subsector;
  }

  // A closed clockwise polygon; segs marked false in `real` are minisegs.
  Subsector *Polygon(const std::vector<Vertex *> &corners, const std::vector<bool> &real) {
    // The last corner joins back to the first. `real` needs an entry for each corner, and a line's
    // number is its corner's, so two polygons in one level repeat line numbers.
    std::vector<Seg *> segs;
    for (size_t i = 0; i < corners.size(); i++)
      segs.push_back(MakeSeg(corners[i], corners[(i + 1) % corners.size()],
                             real[i] ? Line(static_cast<int>(i)) : nullptr));
    return MakeSubsector(segs);
  }

  // Read in list order, so a comparison checks the order of the segs as well as their numbers.
  static std::vector<int> Numbers(const Subsector *subsector) {
    std::vector<int> numbers;
    for (const Seg *seg = subsector->seg_list; seg; seg = seg->next_seg)
      numbers.push_back(seg->out_index);
    return numbers;
  }

  // Declared before level_, whose initialiser uses it; members are built in this order and
  // destroyed in reverse.
  TestHost host;

 private:
  std::unique_ptr<TestLevel> level_ = std::make_unique<TestLevel>(host);
};

TEST_F(TreeFinishingTest, NumbersSegsInSubsectorOrderThenRenumbersRealSegs) {
  // Subsector 0: a square with three walls and a miniseg; subsector 1: a
  // triangle with two walls and a miniseg.
  Subsector *square = Polygon({V(0, 0), V(0, 64), V(64, 64), V(64, 0)},
                              {true, true, true, false});
  Subsector *triangle = Polygon({V(100, 0), V(100, 64), V(164, 0)}, {true, true, false});
  // Fetched now, because once DropMinisegs has run the list no longer leads to the minisegs.
  Seg *square_mini = square->seg_list->next_seg->next_seg->next_seg;
  Seg *triangle_mini = triangle->seg_list->next_seg->next_seg;

  OrderAllSubsectors(test().bsp);
  EXPECT_EQ(Numbers(square), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(Numbers(triangle), (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(square->seg_total, 4);
  EXPECT_EQ(triangle->seg_total, 3);
  EXPECT_EQ(test().bsp.next_seg_index, 7);
  // Both shapes close, and their segs have no sector, so neither check has anything to report.
  EXPECT_EQ(test().host.report.minor_warnings(), 0) << host.AllMessages();

  // Numbering starts again from 0 and leaves no holes: the triangle's walls move from 4 and 5 to 3
  // and 4.
  DropMinisegs(test().bsp);
  EXPECT_EQ(Numbers(square), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Numbers(triangle), (std::vector<int>{3, 4}));
  EXPECT_EQ(square->seg_total, 3);
  EXPECT_EQ(triangle->seg_total, 2);
  EXPECT_EQ(square_mini->out_index, RemovedSeg);
  EXPECT_EQ(triangle_mini->out_index, RemovedSeg);
  EXPECT_EQ(test().bsp.next_seg_index, 5);
}

TEST_F(TreeFinishingTest, ClosureCheckComparesPositionsNotVertexRecords) {
  // Distinct vertex records at the same place still close the square.
  Vertex *a = V(0, 0), *b = V(0, 64), *c = V(64, 64), *d = V(64, 0);
  // The joins at (0, 64) and (0, 0) have two records each. Comparing pointers would count two gaps
  // in this square.
  MakeSubsector({MakeSeg(a, b, Line(0)), MakeSeg(V(0, 64), c, Line(1)),
                 MakeSeg(c, d, Line(2)), MakeSeg(d, V(0, 0), Line(3))});
  // The second square lacks its west wall: one gap among three segs.
  Vertex *e = V(100, 64), *f = V(164, 64), *g = V(164, 0), *h = V(100, 0);
  MakeSubsector({MakeSeg(e, f, Line(4)), MakeSeg(f, g, Line(5)), MakeSeg(g, h, Line(6))});

  OrderAllSubsectors(test().bsp);
  EXPECT_EQ(test().host.report.minor_warnings(), 1);
  ASSERT_EQ(host.messages.size(), 1u);
  const Subsector *open = test().bsp.SubsectorAt(1);
  EXPECT_EQ(host.messages[0],
            FormatText("Warning: Subsector #1 near (%1.1f,%1.1f) is not closed (1 gaps, 3 segs)\n",
                       open->middle_x, open->middle_y));
}

TEST_F(TreeFinishingTest, SectorCheckNamesEachStrangerAgainstTheFirstPlainSector) {
  Sector *special = SectorNumbered(1, 950);
  Sector *s3 = SectorNumbered(3), *s7 = SectorNumbered(7), *s9 = SectorNumbered(9);
  std::vector<Vertex *> p;
  // A zigzag, not a convex outline: the sector check is called directly and reads only the
  // sectors, the lines and the middle.
  for (int i = 0; i < 6; i++) p.push_back(V(i * 10, (i % 2) * 10));
  // The special sector comes first yet is never the reference, nor warned of.
  Subsector *subsector = MakeSubsector({
      MakeSeg(p[0], p[1], Line(10), special), MakeSeg(p[1], p[2], Line(11), s3),
      MakeSeg(p[2], p[3], Line(12), s3), MakeSeg(p[3], p[4], nullptr, s7),
      MakeSeg(p[4], p[5], Line(14), s9), MakeSeg(p[5], p[0], Line(15), special)});
  // Set by hand so that both formats show: 24.6 and 5.2 keep their decimal in the first message
  // and print as 25 and 5 in the others.
  subsector->middle_x = 24.6;
  subsector->middle_y = 5.2;

  // The first message counts special sectors, so it names #1 and #3 and stops there. The second
  // check skips them and measures against #3. The seg facing #7 is a miniseg, so its message has
  // no line number.
  CheckSubsectorSectors(test().bsp, subsector);
  // A subsector facing several sectors is what the build could not divide:
  // said once, whatever the sectors, then each stranger in turn.
  EXPECT_EQ(host.messages,
            (std::vector<std::string>{
                "Warning: Subsector #0 of  near (24.6,5.2) faces sectors #1 and #3, and no line of it divides them\n",
                "Warning: Sector #3 has sidedef facing #7 near (25,5).\n",
                "Warning: Sector #3 has sidedef facing #9 (line #14) near (25,5).\n"}));
}

TEST_F(TreeFinishingTest, RoundingDropsSegsThatShrinkToAPoint) {
  // A wall and a miniseg that both truncate to (10, 5), beside a long wall.
  Vertex *a = V(10.2, 5.9), *b = V(10.8, 5.1), *c = V(10.9, 5.5);
  Seg *tiny_wall = MakeSeg(a, b, Line(0));
  Seg *tiny_mini = MakeSeg(b, c);
  Seg *long_wall = MakeSeg(c, V(40, 40), Line(1));
  Subsector *subsector = MakeSubsector({tiny_wall, tiny_mini, long_wall});
  // A leftover count from an earlier pass. The numbering must start over, or the long wall would
  // get 3 instead of 0.
  test().bsp.next_seg_index = 3;

  SnapAllSubsecs(test().bsp);
  EXPECT_EQ(subsector->seg_list, long_wall);
  EXPECT_EQ(long_wall->next_seg, nullptr);
  EXPECT_EQ(long_wall->out_index, 0);
  EXPECT_EQ(subsector->seg_total, 1);
  EXPECT_EQ(test().bsp.next_seg_index, 1);
  // The dropped segs are out of the list, but their records remain and must say so, for whoever
  // still holds a pointer to them.
  for (const Seg *dropped : {tiny_wall, tiny_mini}) {
    EXPECT_TRUE(dropped->collapsed);
    EXPECT_EQ(dropped->out_index, RemovedSeg);
  }
}

TEST_F(TreeFinishingTest, RoundingRevivesACollapsedOnlyWall) {
  Vertex *a = V(10.2, 5.9), *b = V(10.8, 5.1), *c = V(30, 30);
  Seg *wall = MakeSeg(a, b, Line(0));
  // The two minisegs reach (30, 30) and survive rounding, but they do not count as walls, so the
  // subsector would be left without one.
  Subsector *subsector = MakeSubsector({wall, MakeSeg(b, c), MakeSeg(c, a)});
  int vertices_before = test().level.vertices.count();

  SnapAllSubsecs(test().bsp);
  EXPECT_EQ(subsector->seg_list, wall);
  EXPECT_FALSE(wall->collapsed);
  EXPECT_EQ(wall->out_index, 0);
  EXPECT_EQ(wall->start_vertex, a);
  // Only the end moves, and to a new record: b is still the start of the miniseg beside it.
  ASSERT_NE(wall->end_vertex, b);
  EXPECT_EQ(test().level.vertices.count(), vertices_before + 1);
  // The new end lies on the wall's line, at another whole-number point.
  const Vertex *end = wall->end_vertex;
  // A change in either truncated coordinate is enough for the wall to have length again.
  EXPECT_FALSE(std::trunc(end->x) == 10 && std::trunc(end->y) == 5);
  // The cross product of the old and new directions is zero when the new end is in line with the
  // old wall.
  EXPECT_NEAR((end->x - a->x) * (b->y - a->y) - (end->y - a->y) * (b->x - a->x), 0, 1e-9);
}

TEST_F(TreeFinishingTest, RoundingSwapsInNormalCopies) {
  Vertex *gl_split = V(32.5, 0.5);
  gl_split->index = 0;
  gl_split->is_gl = true;
  Vertex *copy = V(32.5, 0.5);
  gl_split->normal_copy = copy;
  Vertex *a = V(0, 0), *b = V(0, 64);
  // The corners truncate to (0, 0), (0, 64) and (32, 0), so no seg collapses and all three stay.
  Seg *first = MakeSeg(a, b, Line(0));
  Seg *second = MakeSeg(b, gl_split, Line(1));
  Seg *third = MakeSeg(gl_split, a);
  MakeSubsector({first, second, third});

  SnapAllSubsecs(test().bsp);
  // Both segs at the split must move to the same copy, or the loop would join through two
  // different records. Vertices without a copy stay as they are.
  EXPECT_EQ(second->end_vertex, copy);
  EXPECT_EQ(third->start_vertex, copy);
  EXPECT_EQ(first->start_vertex, a);
}

TEST_F(TreeFinishingTest, InternalErrorsForSubsectorsLeftWithoutWalls) {
  {
    // Both points truncate to (0, 0), and with no wall there is nothing to stretch. This is found
    // before the list is relinked, so the message is not the one about an EMPTY subsector.
    Vertex *a = V(0.1, 0.1), *b = V(0.9, 0.9);
    MakeSubsector({MakeSeg(a, b), MakeSeg(b, a)});
    EXPECT_FATAL(host, SnapAllSubsecs(test().bsp));
    EXPECT_NE(host.fatal.find("Subsector 0 rounded off with NO real segs"),
              std::string::npos);
  }
  // The failed subsector would otherwise still be number 0 and come first in the next pass.
  StartAgain();
  {
    Vertex *a = V(0, 0), *b = V(64, 0), *c = V(0, 64);
    // Subsector 0 has walls and gets through, so the error must name the second one.
    MakeSubsector({MakeSeg(a, b, Line(0)), MakeSeg(b, c, Line(1)), MakeSeg(c, a, Line(2))});
    MakeSubsector({MakeSeg(a, b), MakeSeg(b, c), MakeSeg(c, a)});
    EXPECT_FATAL(host, DropMinisegs(test().bsp));
    EXPECT_NE(host.fatal.find("Subsector 1 normalised to being EMPTY"), std::string::npos);
  }
}

TEST_F(TreeFinishingTest, TreeHeightCountsSubsectorLeavesAsOne) {
  // One leaf can hang in three places because TreeHeight follows only child_node and never visits
  // subsectors.
  Subsector *leaf = test().bsp.AllocSubsector();
  Node *lower = test().bsp.AllocNode();
  lower->right.child_subsector = leaf;
  lower->left.child_subsector = leaf;
  Node *root = test().bsp.AllocNode();
  root->right.child_subsector = leaf;
  root->left.child_node = lower;

  EXPECT_EQ(TreeHeight(nullptr), 1);
  EXPECT_EQ(TreeHeight(lower), 2);
  // The root is taken with 1 above it, giving 2; the lower node is taken with 2, giving 3.
  EXPECT_EQ(TreeHeight(root), 3);
  // The right side holds a subsector, so its child_node is null and counts as a lone leaf.
  EXPECT_EQ(TreeHeight(root->right.child_node), 1);
}

}  // namespace
