// BLOCKMAP and REJECT of every level of the Freedoom and FreeDM WADs,
// checked against the raw map lumps without using the builder's own code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "blockmap/blockmap.h"
#include "level/level.h"
#include "level/map_readers.h"
#include "reject/reject.h"
#include "test_host.h"
#include "wad/level_lumps.h"
#include "wad/wad_reader.h"
#include "wad_fixture.h"
#include "real_wads.h"
#include "test_wad.h"

namespace {

int U16(const std::vector<uint8_t> &d, size_t at) { return d[at] | (d[at + 1] << 8); }
int S16(const std::vector<uint8_t> &d, size_t at) { return static_cast<int16_t>(U16(d, at)); }

// Coordinates are 64-bit because products of their differences can pass 32 bits: 65535 * 65535 is
// about 4.29 billion.
struct RawLine {
  int64_t x1, y1, x2, y2;
  int flags, right, left;  // sides: -1 for none
};

// side_sector is indexed by sidedef number, the same number that a line's right and left hold.
struct RawLevel {
  std::vector<RawLine> lines;
  std::vector<int> side_sector;
  int sector_count = 0;
};

RawLevel ReadRawLevel(const TestLevel *test) {
  RawLevel raw;
  const auto &verts = test->lumps->Find("VERTEXES")->data;
  const auto &lines = test->lumps->Find("LINEDEFS")->data;
  const auto &sides = test->lumps->Find("SIDEDEFS")->data;
  raw.sector_count = static_cast<int>(test->lumps->Find("SECTORS")->data.size() / 26);
  for (size_t at = 0; at + 30 <= sides.size(); at += 30) raw.side_sector.push_back(U16(sides, at + 28));
  for (size_t at = 0; at + 14 <= lines.size(); at += 14) {
    // A vertex record is 4 bytes, so the vertex number times 4 is its byte offset: vertex 3 has x
    // at byte 12 and y at byte 14.
    size_t v1 = static_cast<size_t>(U16(lines, at)) * 4, v2 = static_cast<size_t>(U16(lines, at + 2)) * 4;
    int right = U16(lines, at + 10), left = U16(lines, at + 12);
    raw.lines.push_back({S16(verts, v1), S16(verts, v1 + 2), S16(verts, v2), S16(verts, v2 + 2),
                         U16(lines, at + 4), right == 0xFFFF ? -1 : right, left == 0xFFFF ? -1 : left});
  }
  return raw;
}

// Exact test of a segment against a closed box, in whole numbers.
bool SegmentMeetsBox(const RawLine &l, int64_t xmin, int64_t ymin, int64_t xmax, int64_t ymax) {
  if (std::max(l.x1, l.x2) < xmin || std::min(l.x1, l.x2) > xmax) return false;
  if (std::max(l.y1, l.y2) < ymin || std::min(l.y1, l.y2) > ymax) return false;
  // Counts the corners strictly on each side of the line; it misses the box only if all four are
  // on one side. For (0,0)-(10,10) and the box x 5..8, y 0..3 the products are -50, -20, -80 and
  // -50, so below is 4 and the answer is no. A corner exactly on the line gives 0, is counted on
  // neither side and so makes them meet.
  int below = 0, above = 0;
  for (int64_t cx : {xmin, xmax})
    for (int64_t cy : {ymin, ymax}) {
      int64_t cross = (l.x2 - l.x1) * (cy - l.y1) - (l.y2 - l.y1) * (cx - l.x1);
      below += cross < 0;
      above += cross > 0;
    }
  return below < 4 && above < 4;
}

// Blocks run row by row: lists[b] belongs to column b % columns and row b / columns.
struct ParsedBlockmap {
  int origin_x, origin_y, columns, rows;
  std::vector<std::vector<int>> lists;
};

// Offsets in the lump count 16-bit words, not bytes, hence the doubling at every read. EXPECT does
// not stop the function, so explicit returns keep a short lump from being read past its end.
ParsedBlockmap ParseBlockmap(const std::vector<uint8_t> &d) {
  ParsedBlockmap bm{};
  EXPECT_GE(d.size(), 8u);
  if (d.size() < 8) return bm;
  bm.origin_x = S16(d, 0);
  bm.origin_y = S16(d, 2);
  bm.columns = U16(d, 4);
  bm.rows = U16(d, 6);
  const size_t words = d.size() / 2;
  const size_t total = static_cast<size_t>(bm.columns) * static_cast<size_t>(bm.rows);
  // Four header words, one offset per block, then a two-word empty list (0, 0xFFFF) that must
  // directly follow the offsets. A 2 by 2 grid therefore has at least 10 words, and its first list
  // starts at word 8.
  EXPECT_GE(words, total + 6);
  if (words < total + 6) return bm;
  EXPECT_EQ(U16(d, 2 * (4 + total)), 0x0000);
  EXPECT_EQ(U16(d, 2 * (5 + total)), 0xFFFF);
  for (size_t b = 0; b < total; b++) {
    size_t at = static_cast<size_t>(U16(d, 2 * (4 + b)));
    std::vector<int> list;
    EXPECT_TRUE(at >= 4 + total && at < words && U16(d, 2 * at) == 0) << "block " << b;
    // Steps over the leading 0 first, so that a 0 found later in the list counts as linedef 0.
    for (at++; at < words && U16(d, 2 * at) != 0xFFFF; at++) list.push_back(U16(d, 2 * at));
    EXPECT_LT(at, words) << "unterminated list of block " << b;
    bm.lists.push_back(std::move(list));
  }
  return bm;
}

// Checks both directions: each line is listed in the blocks it crosses, and no block lists a line
// that stays away from it. Between the two lies a tolerance of one unit around the block's edge,
// where either answer passes.
void CheckBlockmap(const RawLevel &raw, const ParsedBlockmap &bm, bool truncated) {
  const int64_t total = static_cast<int64_t>(bm.columns) * bm.rows;
  ASSERT_EQ(static_cast<int64_t>(bm.lists.size()), total);
  for (const auto &list : bm.lists) {
    // Sorted with no equal neighbours means strictly ascending; the binary search below relies on
    // that order.
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()) &&
                std::adjacent_find(list.begin(), list.end()) == list.end());
  }
  for (size_t n = 0; n < raw.lines.size(); n++) {
    const RawLine &l = raw.lines[n];
    if (l.x1 == l.x2 && l.y1 == l.y2) continue;  // zero-length: never listed
    if (!truncated) {
      for (int64_t x : {l.x1, l.x2}) EXPECT_TRUE(x >= bm.origin_x && x < bm.origin_x + 128 * bm.columns);
      for (int64_t y : {l.y1, l.y2}) EXPECT_TRUE(y >= bm.origin_y && y < bm.origin_y + 128 * bm.rows);
    }
    for (int64_t b = 0; b < total; b++) {
      int64_t xmin = bm.origin_x + 128 * (b % bm.columns), ymin = bm.origin_y + 128 * (b / bm.columns);
      // A block spans xmin to xmin + 127, but a listing is demanded only for lines that meet the
      // box one unit inside it. With xmin 0, a vertical line at x = 127 may be listed or not,
      // while one at x = 126 that crosses the block's inner rows must be.
      if (!SegmentMeetsBox(l, xmin + 1, ymin + 1, xmin + 126, ymin + 126)) continue;
      const auto &list = bm.lists[static_cast<size_t>(b)];
      EXPECT_TRUE(std::binary_search(list.begin(), list.end(), static_cast<int>(n)))
          << "linedef " << n << " missing from block " << b;
    }
  }
  // Nothing listed far from its block either (a truncated grid also lists
  // lines just outside its edge).
  if (truncated) return;
  for (int64_t b = 0; b < total; b++) {
    int64_t xmin = bm.origin_x + 128 * (b % bm.columns), ymin = bm.origin_y + 128 * (b / bm.columns);
    for (int n : bm.lists[static_cast<size_t>(b)]) {
      // ASSERT rather than EXPECT, because the next statement indexes the lines with this number.
      ASSERT_LT(static_cast<size_t>(n), raw.lines.size());
      EXPECT_TRUE(SegmentMeetsBox(raw.lines[static_cast<size_t>(n)], xmin - 1, ymin - 1, xmin + 128, ymin + 128))
          << "linedef " << n << " listed in distant block " << b;
    }
  }
}

// Sectors joined through two-sided linedefs, grouped by union-find.
std::vector<int> SectorComponents(const RawLevel &raw) {
  std::vector<int> parent(static_cast<size_t>(raw.sector_count));
  std::iota(parent.begin(), parent.end(), 0);
  // Follows parents to the root, the sector that is its own parent, and points visited sectors at
  // their grandparents on the way to keep later searches short.
  auto find = [&](int s) {
    while (parent[static_cast<size_t>(s)] != s) s = parent[static_cast<size_t>(s)] = parent[static_cast<size_t>(parent[static_cast<size_t>(s)])];
    return s;
  };
  for (const RawLine &l : raw.lines) {
    if (l.right < 0 || l.left < 0 || !(l.flags & 0x0004)) continue;
    int a = find(raw.side_sector[static_cast<size_t>(l.right)]);
    int b = find(raw.side_sector[static_cast<size_t>(l.left)]);
    // The smaller root becomes the parent, so a group is named by its lowest sector number. If
    // both sides are already in one group, a equals b and nothing changes.
    parent[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
  }
  std::vector<int> component;
  // Each sector is resolved again, since a parent entry may still name a sector that has since
  // been joined under a lower root.
  for (int s = 0; s < raw.sector_count; s++) component.push_back(find(s));
  return component;
}

void CheckReject(const RawLevel &raw, const std::vector<uint8_t> &table) {
  const size_t n = static_cast<size_t>(raw.sector_count);
  ASSERT_EQ(table.size(), (n * n + 7) / 8);
  // The table is n rows of n bits packed without padding between rows, lowest bit first. With 3
  // sectors it takes 2 bytes, and bit(2, 2) is number 8, the lowest bit of byte 1.
  auto bit = [&](size_t i, size_t j) { return (table[(i * n + j) / 8] >> ((i * n + j) % 8)) & 1; };
  // The safety property itself: sectors sharing a two-sided line see each other.
  for (const RawLine &l : raw.lines) {
    if (l.right < 0 || l.left < 0 || !(l.flags & 0x0004)) continue;
    size_t a = static_cast<size_t>(raw.side_sector[static_cast<size_t>(l.right)]);
    size_t b = static_cast<size_t>(raw.side_sector[static_cast<size_t>(l.left)]);
    EXPECT_FALSE(bit(a, b) || bit(b, a)) << "sectors " << a << " and " << b;
  }
  // And the whole table: set exactly across separate areas.
  std::vector<int> component = SectorComponents(raw);
  // Mismatches are summed and reported once, as a check per pair could print n * n failures.
  size_t wrong = 0;
  for (size_t i = 0; i < n; i++)
    for (size_t j = 0; j < n; j++) wrong += bit(i, j) != (component[i] != component[j]);
  EXPECT_EQ(wrong, 0u);
}

class BlockmapRejectRealLevels : public ::testing::TestWithParam<const char *> {};

TEST_P(BlockmapRejectRealLevels, EveryLevelGetsASoundBlockmapAndReject) {
  REQUIRE_REAL_WAD(path, GetParam());
  TestHost host;
  TestWad wad(host);
  ASSERT_EQ(wad.Load(path.c_str()), 0);
  int levels = 0;
  while (TestLevel *test = wad.NextLevel()) {
    levels++;
    SCOPED_TRACE(test->level.name());
    // Linedefs name vertices and sidedefs by number, and sidedefs name sectors, so what is
    // referred to is read first.
    ReadVertices(test->level, test->lumps->Find("VERTEXES"));
    ReadSectors(test->level, test->lumps->Find("SECTORS"));
    ReadSidedefs(test->level, test->lumps->Find("SIDEDEFS"));
    ReadLinedefs(test->level, test->lumps->Find("LINEDEFS"));
    // Any rise in this count up to the end of BuildBlockmap is taken to mean a truncated grid. The
    // comparison has to come before BuildSimpleReject, which gets the same report and could raise
    // the count for other reasons.
    int warnings = host.report.serious_warnings();
    SetupBlockGrid(test->grid, test->level, host.report);
    test->Store("BLOCKMAP", BuildBlockmap(test->grid, test->level, host.info.blockmap_limit,
                                          host.report, host.progress));
    bool truncated = host.report.serious_warnings() > warnings;
    test->Store("REJECT", BuildSimpleReject(test->level, host.report, host.progress));

    RawLevel raw = ReadRawLevel(test);
    ParsedBlockmap bm = ParseBlockmap(test->lumps->Find("BLOCKMAP")->data);
    CheckBlockmap(raw, bm, truncated);
    CheckReject(raw, test->lumps->Find("REJECT")->data);
    // Stops at the first failing level, so the output describes that level alone.
    if (HasFailure()) break;
  }
  // Without this, a WAD in which no level is found would pass with nothing checked.
  EXPECT_GT(levels, 0);
}

INSTANTIATE_TEST_SUITE_P(Freedoom, BlockmapRejectRealLevels, REAL_WADS, RealWadTestName);

}  // namespace
