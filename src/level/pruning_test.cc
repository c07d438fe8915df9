/*
 * Builds small levels with TestMap, runs PruneLevel or one of its parts on them, and checks what
 * is left: record counts, numbers, moved pointers, reference counts and messages. TestMap counts
 * references as it adds sides and lines, and pruning decides by those counts what to drop, so the
 * expected values follow from how each level is put together. Fatal cases compare the text the
 * host recorded. A parameterised test covers the packing of sidedefs, and the comparison behind it
 * is also called directly.
 */
#include "level/pruning.h"

#include <gtest/gtest.h>

#include "base/report.h"
#include "level/test_map_test_util.h"
#include "test_host.h"
#include "test_level.h"

namespace {

struct PruningTest : testing::Test {
  TestHost host;
  TestMap map{host};
  // Bound to the level that map makes at construction, so it has to be declared after map. A test
  // that calls map.StartAgain() replaces that level and must not use this reference afterwards.
  Level &level = map.level();
};

TEST_F(PruningTest, VerticesAtOnePlaceMergeIntoTheLowestNumbered) {
  Sector *s = map.AddSector();
  Vertex *a = map.AddVertex(0, 0);
  Vertex *first = map.AddVertex(64, 64);
  Vertex *b = map.AddVertex(128, 0);
  Vertex *second = map.AddVertex(64, 64);
  Vertex *c = map.AddVertex(0, 128);
  Vertex *third = map.AddVertex(64.5, 64.9);  // truncates to the same place
  Linedef *l1 = map.AddLine(a, first, map.AddSide(s));
  Linedef *l2 = map.AddLine(second, b, map.AddSide(s));
  Linedef *l3 = map.AddLine(c, third, map.AddSide(s));

  PruneLevel(map.level(), host.report, host.progress, false, false);

  EXPECT_EQ(level.vertices.count(), 4);
  EXPECT_EQ(level.normal_vertex_count, 4);
  EXPECT_EQ(l1->end_vertex, first);
  EXPECT_EQ(l2->start_vertex, first);
  EXPECT_EQ(l3->end_vertex, first);
  // One reference of its own from l1, plus one moved over from second by l2 and one from third by
  // l3.
  EXPECT_EQ(first->ref_count, 3);
  EXPECT_EQ(first->duplicate_of, nullptr);
  for (int i = 0; i < level.vertices.count(); i++) EXPECT_EQ(map.level().VertexAt(i)->index, i);
  EXPECT_EQ(host.AllMessages(), "Pruned 2 duplicate vertices\n");
}

TEST_F(PruningTest, UnusedAndDuplicateVerticesAreCountedApart) {
  Sector *s = map.AddSector();
  Vertex *a = map.AddVertex(0, 0);
  Vertex *b = map.AddVertex(64, 0);
  map.AddVertex(500, 500);  // used by nothing, alone: unused
  map.AddVertex(64, 0);     // used by nothing, on top of b: duplicate
  map.AddLine(a, b, map.AddSide(s));

  PruneLevel(map.level(), host.report, host.progress, false, false);

  EXPECT_EQ(level.vertices.count(), 2);
  // Both dropped vertices have a count of 0; what tells them apart is duplicate_of, which only the
  // one at (64,0) has. So 2 removed less 1 unused leaves 1 duplicate.
  EXPECT_EQ(host.AllMessages(),
            "Pruned 1 unused vertices (this is normal if the nodes were built before)\n"
            "Pruned 1 duplicate vertices\n");
}

TEST_F(PruningTest, ZeroLengthLineGivesBackItsVerticesSidesAndSector) {
  Sector *kept_sector = map.AddSector();
  Sector *lost_sector = map.AddSector();
  Vertex *a = map.AddVertex(0, 0);
  Vertex *b = map.AddVertex(64, 0);
  Vertex *dot = map.AddVertex(300, 300);
  // The line holds two references to dot and one to each side. Dropping it brings all three
  // records to 0, and dropping the two sides then takes lost_sector from 2 to 0, which works
  // because sidedefs are compacted before sectors.
  map.AddLine(dot, dot, map.AddSide(lost_sector), map.AddSide(lost_sector));
  Linedef *wall = map.AddLine(a, b, map.AddSide(kept_sector));

  PruneLevel(map.level(), host.report, host.progress, false, false);

  ASSERT_EQ(level.linedefs.count(), 1);
  EXPECT_EQ(map.level().LinedefAt(0), wall);
  EXPECT_EQ(wall->index, 0);
  EXPECT_EQ(level.vertices.count(), 2);
  ASSERT_EQ(level.sidedefs.count(), 1);
  EXPECT_EQ(wall->right_side->index, 0);
  ASSERT_EQ(level.sectors.count(), 1);
  EXPECT_EQ(map.level().SectorAt(0), kept_sector);
  EXPECT_EQ(kept_sector->index, 0);
  EXPECT_EQ(host.AllMessages(),
            "Pruned 1 zero-length linedefs\n"
            "Pruned 1 unused vertices (this is normal if the nodes were built before)\n"
            "Pruned 2 unused sidedefs\n"
            "Pruned 1 unused sectors\n");
}

TEST_F(PruningTest, OnlyZeroLengthLinesLeaveNothingToBuild) {
  Vertex *v = map.AddVertex(10, 10);
  map.AddLine(v, v, map.AddSide(map.AddSector()));
  // Linedefs are compacted first, so the run ends there, before the lack of vertices or sidedefs
  // could be reported.
  EXPECT_FATAL(host, PruneLevel(map.level(), host.report, host.progress, false, false));
  EXPECT_EQ(host.fatal, "\nError: *** Couldn't find any Linedefs ***\n\n");
}

TEST_F(PruningTest, NegativeReferenceCountIsAnInternalError) {
  Vertex *a = map.AddVertex(0, 0);
  Vertex *b = map.AddVertex(64, 0);
  map.AddLine(a, b, map.AddSide(map.AddSector()));
  // Numbered 2, after a and b with one reference each, so the message below names vertex 2.
  map.AddVertex(5, 5)->ref_count = -1;
  EXPECT_FATAL(host, CompactVertices(map.level(), host.report, host.progress));
  EXPECT_EQ(host.fatal, "\nINTERNAL ERROR: *** Vertex 2 ref_count is -1 ***\n\n");
}

// Two sidedefs that may be merged by -packsides, and what tells them apart.
struct SidePair {
  // Also becomes the name of the test case, so it may hold only letters, digits and underscores.
  const char *name;
  int second_type;      // line type of the second wall
  int second_offset_x;
  const char *second_texture;
  bool middle_special;  // a special sidedef numbered between the two
  int expected_sidedefs;
};

class PackSidesTest : public PruningTest, public testing::WithParamInterface<SidePair> {};

TEST_P(PackSidesTest, MergesOnlyIdenticalPlainSidedefs) {
  const SidePair &c = GetParam();
  Sector *s = map.AddSector();
  Vertex *v[6];
  // Six different places, such as (0,0), (64,64) and (128,0), so that no vertices merge and no
  // line has zero length.
  for (int i = 0; i < 6; i++) v[i] = map.AddVertex(64 * i, (i % 2) * 64);
  Linedef *first = map.AddLine(v[0], v[1], map.AddSide(s, "WALL"));
  // Type 11 makes TestMap mark this sidedef as used by a special. It gets number 1, between the
  // plain sidedefs 0 and 2.
  if (c.middle_special) map.AddLine(v[2], v[3], map.AddSide(s, "WALL"), nullptr, 11);
  Linedef *second = map.AddLine(v[4], v[5], map.AddSide(s, c.second_texture, c.second_offset_x),
                                nullptr, c.second_type);

  PruneLevel(map.level(), host.report, host.progress, true, false);

  // With the special sidedef present, 0 against 1 and 1 against 2 both compare as -1, so the
  // sorted list is 0, 1, 2 and the equal pair 0 and 2 never meets: all 3 stay.
  EXPECT_EQ(level.sidedefs.count(), c.expected_sidedefs);
  if (c.expected_sidedefs == 1) {
    // The lower-numbered sidedef is the one that survives, and it now carries the references of
    // both walls.
    EXPECT_EQ(second->right_side, first->right_side);
    EXPECT_EQ(first->right_side->ref_count, 2);
    EXPECT_EQ(host.CountMessages("Pruned 1 duplicate sidedefs\n"), 1);
  } else {
    EXPECT_EQ(host.CountMessages("sidedefs"), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackSidesTest,
    testing::Values(SidePair{"Identical", 0, 0, "WALL", false, 1},
                    SidePair{"OneOnASpecialLine", 1, 0, "WALL", false, 2},
                    SidePair{"OtherOffset", 0, 8, "WALL", false, 2},
                    SidePair{"OtherTexture", 0, 0, "WALK", false, 2},
                    // Only neighbours in sorted order are compared: a special
                    // sidedef sorted between two equal ones keeps them apart.
                    SidePair{"SpecialSortedBetween", 0, 0, "WALL", true, 3}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PruningTest, SidedefOrderPutsNoSectorFirstAndComparesEveryNameByte) {
  Sector *s = map.AddSector();
  Sidedef *faced = map.AddSide(s);
  Sidedef *none = map.AddSide(nullptr);
  EXPECT_LT(CompareSidedefContents(map.level(), none->index, faced->index), 0);
  EXPECT_GT(CompareSidedefContents(map.level(), faced->index, none->index), 0);

  // "WALL\0" followed by different bytes: not the same name.
  Sidedef *a = map.AddSide(s, std::string("WALL\0\0\0A", 8));
  Sidedef *b = map.AddSide(s, std::string("WALL\0\0\0B", 8));
  // The names differ only in their eighth byte, where A sorts before B.
  EXPECT_LT(CompareSidedefContents(map.level(), a->index, b->index), 0);
  // The record numbers differ, but for plain sidedefs only the contents count.
  EXPECT_EQ(CompareSidedefContents(map.level(), faced->index, map.AddSide(s)->index), 0);
}

}  // namespace
