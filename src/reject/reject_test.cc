/*
 * Checks the grouping of sectors and the REJECT bits made from it on levels built in memory from a
 * list of joins. MakeLevel allocates sectors and linedefs, Group sets the starting groups and
 * merges them, and SimpleRejectTable turns the result into bits, so the calls must come in that
 * order. The last test instead lets BuildSimpleReject do the grouping and stores what it returns.
 */
#include "reject/reject.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "level/level.h"
#include "test_host.h"
#include "wad/level_lumps.h"
#include "wad/wad_reader.h"
#include "wad_fixture.h"
#include "test_wad.h"

namespace {

constexpr int kNoSector = -1;  // a sidedef that faces no sector
constexpr int kNoSide = -2;    // a linedef without that sidedef

struct Join {
  int right, left;
  bool two_sided = true;
};

// The two markers reach different checks in MergeSectorGroups: kNoSide leaves the linedef's side
// pointer null, while kNoSector gives a real sidedef whose sector is null.
Sidedef *SideFacing(Level &level, int sector) {
  if (sector == kNoSide) return nullptr;
  Sidedef *side = level.AllocSidedef();
  side->sector = sector == kNoSector ? nullptr : level.SectorAt(sector);
  return side;
}

// A level of `sectors` sectors and one linedef per join (the geometry does
// not matter here).
void FillLevel(Level &level, int sectors, const std::vector<Join> &joins) {
  // Sectors come first because SideFacing looks them up by number.
  for (int i = 0; i < sectors; i++) level.AllocSector()->index = i;
  for (const Join &j : joins) {
    Linedef *line = level.AllocLinedef();
    line->right_side = SideFacing(level, j.right);
    line->left_side = SideFacing(level, j.left);
    line->is_two_sided = j.two_sided;
    line->index = level.linedefs.count() - 1;
  }
}

std::vector<int> Groups(Level &level) {
  std::vector<int> groups;
  for (const Sector *s : level.sectors) groups.push_back(s->reject_group);
  return groups;
}

// Resets the groups as a fresh build does and merges them.
void Group(Level &level) {
  int n = 0;
  for (Sector *s : level.sectors) {
    // The reset in reject.cc is local to that file, so it is repeated here. Each sector must start
    // as a ring of one, since JoinGroups follows group_next until it is back where it began.
    s->reject_group = n++;
    s->group_next = s->group_prev = s;
  }
  MergeSectorGroups(level);
}

// Bits count from the lowest of each byte: p = 10 is bit 2 of byte 1. The caller keeps p inside
// the table.
bool Bit(const std::vector<uint8_t> &table, int p) { return (table[static_cast<size_t>(p / 8)] >> (p % 8)) & 1; }

class Reject : public ::testing::Test {
 protected:
  // A fresh level (on the loaded level's lumps, if any) made by FillLevel.
  void MakeLevel(int sectors, const std::vector<Join> &joins) {
    // The wad has a level to share lumps from only if one was loaded before this call.
    test_ = std::make_unique<TestLevel>(host, wad.level() ? wad.level()->lumps : nullptr);
    FillLevel(test_->level, sectors, joins);
  }
  Level &level() { return test_->level; }

  // The order of these members matters: wad is built from host, and test_, which uses both, is
  // destroyed before them.
  TestHost host;
  TestWad wad{host};
  std::unique_ptr<TestLevel> test_;
};

TEST_F(Reject, WorkedExampleWithThreeSectors) {
  MakeLevel(3, {{0, 1}, {2, kNoSide, false}});
  Group(level());
  EXPECT_EQ(Groups(level()), (std::vector<int>{0, 0, 2}));
  // Sector 2 is apart from 0 and 1, which sets bits 2, 5, 6 and 7: 4 + 32 + 64 + 128 = 0xE4. Nine
  // bits need a second byte, whose one used bit is sector 2 against itself and stays clear.
  EXPECT_EQ(SimpleRejectTable(level()), (std::vector<uint8_t>{0xE4, 0x00}));
}

TEST_F(Reject, GroupsTakeTheLowestSectorNumberOfTheirChain) {
  struct Case {
    const char *what;
    int sectors;
    std::vector<Join> joins;
    std::vector<int> groups;
  };
  const Case cases[] = {
      {"chain 1-2-3", 4, {{1, 2}, {3, 2}}, {0, 1, 1, 1}},
      {"lower sector joins last", 4, {{2, 3}, {1, 2}, {3, 0}}, {0, 0, 0, 0}},
      {"two rings merged", 6, {{4, 5}, {1, 3}, {5, 3}, {0, 2}}, {0, 1, 0, 1, 1, 1}},
      {"rings merged both ways", 6, {{4, 5}, {1, 3}, {5, 3}, {0, 2}, {4, 2}}, {0, 0, 0, 0, 0, 0}},
      {"same sector on both sides", 2, {{1, 1}}, {0, 1}},
      {"side without a sector", 2, {{0, kNoSector}, {kNoSector, 1}}, {0, 1}},
      {"one-sided lines", 2, {{0, kNoSide}, {kNoSide, 1}}, {0, 1}},
      {"two sides but not two-sided", 2, {{0, 1, false}}, {0, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    MakeLevel(c.sectors, c.joins);
    Group(level());
    EXPECT_EQ(Groups(level()), c.groups);
    // Every ring holds exactly the sectors of its group.
    for (const Sector *s : level().sectors) {
      int members = 0;
      const Sector *m = s;
      do {
        EXPECT_EQ(m->reject_group, s->reject_group);
        EXPECT_EQ(m->group_next->group_prev, m);
        m = m->group_next;
        // The count also bounds the walk, so a broken ring that never returns to s fails the test
        // instead of hanging it.
        members++;
      } while (m != s && members <= c.sectors);
      int expected = 0;
      for (int g : c.groups) expected += g == s->reject_group;
      EXPECT_EQ(members, expected);
    }
  }
}

TEST_F(Reject, TableHasOneBitPerOrderedPairOfSeparateSectors) {
  // The bit counts are 9, 64 and 81, giving 2, 8 and 11 bytes: one size fills its last byte
  // exactly, the others leave 7 spare bits, which the loop below expects to be zero.
  for (int n : {3, 8, 9}) {
    SCOPED_TRACE(n);
    MakeLevel(n, {});
    Group(level());
    std::vector<uint8_t> table = SimpleRejectTable(level());
    ASSERT_EQ(table.size(), static_cast<size_t>((n * n + 7) / 8));
    for (int p = 0; p < static_cast<int>(table.size()) * 8; p++)
      EXPECT_EQ(Bit(table, p), p < n * n && p / n != p % n) << "bit " << p;
  }
}

TEST_F(Reject, SeparateAreasAreMutuallyInvisible) {
  // Sectors 0, 2 form one area, 1, 3, 4 another; they touch only along
  // one-sided lines.
  MakeLevel(5, {{0, 2}, {1, 3}, {4, 3}, {0, kNoSide}, {kNoSide, 1}});
  Group(level());
  std::vector<uint8_t> table = SimpleRejectTable(level());
  const bool first_area[] = {true, false, true, false, false};
  for (int i = 0; i < 5; i++)
    for (int j = 0; j < 5; j++) EXPECT_EQ(Bit(table, i * 5 + j), first_area[i] != first_area[j]);
}

TEST_F(Reject, ConnectedLevelGetsAnAllZeroTable) {
  MakeLevel(5, {{0, 1}, {1, 2}, {2, 3}, {3, 4}});
  Group(level());
  // 25 bits round up to 4 bytes.
  EXPECT_EQ(SimpleRejectTable(level()), std::vector<uint8_t>(4, 0));
}

TEST_F(Reject, BuildStoresTheTableAsTheLevelsRejectLump) {
  ASSERT_TRUE(LoadFixtureLevel(wad, SquareRoom()));
  // Group is not called, as BuildSimpleReject resets and merges the groups itself. The join is
  // written 1 to 0, yet the lower number wins and the table equals that of the worked example.
  MakeLevel(3, {{1, 0}, {2, kNoSide, false}});
  test_->Store("REJECT", BuildSimpleReject(level(), host.report, host.progress));
  const Lump *lump = test_->lumps->Find("REJECT");
  ASSERT_NE(lump, nullptr);
  EXPECT_EQ(lump->data, (std::vector<uint8_t>{0xE4, 0x00}));
  EXPECT_EQ(host.messages.back(), "Added simple reject lump\n");
  EXPECT_GE(host.ticks, 1);
}

}  // namespace
