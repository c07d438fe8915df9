// The map lumps of every Freedoom and FreeDM level, read, pruned and written
// again, checked against the raw input lumps without the builder's own code:
// every line keeps its ends, its fields and the contents of its sides and
// sectors, and nothing unused or doubled survives.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bsp/node_writers.h"
#include "level/level.h"
#include "level/map_readers.h"
#include "level/map_writers.h"
#include "level/pruning.h"
#include "test_host.h"
#include "wad/level_lumps.h"
#include "wad/wad_reader.h"
#include "wad_fixture.h"
#include "real_wads.h"
#include "test_wad.h"

namespace {

// Map lumps store 16-bit numbers low byte first, so the bytes 0x34 0x12 read as 0x1234. The caller
// must keep at + 1 inside the lump.
int U16(const Bytes &d, size_t at) { return d[at] | (d[at + 1] << 8); }
// The cast brings the sign back: 0xFFFF becomes -1, where U16 gives 65535. Vertex coordinates need
// this, record numbers do not.
int S16(const Bytes &d, size_t at) { return static_cast<int16_t>(U16(d, at)); }

// Holds the four lumps by value, so the input's bytes stay at hand while the level is read again,
// pruned and written.
struct MapLumps {
  Bytes vertexes, sectors, sidedefs, linedefs;

  static MapLumps Of(const TestLevel *test) {
    return {test->lumps->Find("VERTEXES")->data, test->lumps->Find("SECTORS")->data,
            test->lumps->Find("SIDEDEFS")->data, test->lumps->Find("LINEDEFS")->data};
  }
  // A linedef takes 14 bytes: its vertex numbers at 0 and 2, flags, type and tag from 4 to 9, its
  // sidedef numbers at 10 and 12.
  size_t lines() const { return linedefs.size() / 14; }
  std::pair<int, int> Vertex(int n) const {
    return {S16(vertexes, 4 * static_cast<size_t>(n)), S16(vertexes, 4 * static_cast<size_t>(n) + 2)};
  }
  // Takes 0 for the right side and 1 for the left. A result of 0xFFFF means no sidedef and must
  // not go on to SideContents.
  int Side(size_t line, int which) const { return U16(linedefs, 14 * line + 10 + 2 * which); }
  // A sidedef's own bytes and those of its sector (none: empty).
  Bytes SideContents(int side) const {
    size_t at = 30 * static_cast<size_t>(side);
    // The copy stops before the sector number at byte 28, because pruning renumbers sectors; the
    // sector's own 26 bytes take its place, so equal sides compare equal whatever their numbers.
    Bytes out(sidedefs.begin() + at, sidedefs.begin() + at + 28);
    int sector = U16(sidedefs, at + 28);
    if (sector != 0xFFFF)
      out.insert(out.end(), sectors.begin() + 26 * sector, sectors.begin() + 26 * sector + 26);
    return out;
  }
};

void WriteMapLumps(TestLevel *test) {
  test->Store("VERTEXES", VertexLump(test->bsp, false));
  test->Store("SECTORS", SectorLump(test->level, test->host.report));
  test->Store("SIDEDEFS", SidedefLump(test->level, test->host.report));
  test->Store("LINEDEFS", LinedefLump(test->level, test->host.report));
}

void CheckPruned(const MapLumps &in, const MapLumps &out, bool pack_sides) {
  // The surviving lines are the lines of non-zero length, in their order.
  std::vector<size_t> kept;
  for (size_t n = 0; n < in.lines(); n++) {
    // Places are compared, not vertex numbers, so a line between two vertices on one spot counts
    // as zero-length too.
    if (in.Vertex(U16(in.linedefs, 14 * n)) != in.Vertex(U16(in.linedefs, 14 * n + 2)))
      kept.push_back(n);
  }
  ASSERT_EQ(out.lines(), kept.size());

  std::set<int> used_vertices, used_sides;
  for (size_t i = 0; i < kept.size(); i++) {
    size_t n = kept[i];
    for (int end : {0, 2}) {
      int v = U16(out.linedefs, 14 * i + end);
      used_vertices.insert(v);
      // Merging may change the vertex number, but not the place it leads to.
      EXPECT_EQ(out.Vertex(v), in.Vertex(U16(in.linedefs, 14 * n + end))) << "line " << n;
    }
    EXPECT_TRUE(std::equal(in.linedefs.begin() + 14 * n + 4, in.linedefs.begin() + 14 * n + 10,
                           out.linedefs.begin() + 14 * i + 4))
        << "flags, type or tag of line " << n;
    for (int which : {0, 1}) {
      int before = in.Side(n, which), after = out.Side(i, which);
      ASSERT_EQ(before == 0xFFFF, after == 0xFFFF) << "line " << n;
      if (after == 0xFFFF) continue;
      used_sides.insert(after);
      EXPECT_EQ(out.SideContents(after), in.SideContents(before)) << "line " << n;
    }
  }

  // Nothing unused, nothing twice.
  const size_t vertex_count = out.vertexes.size() / 4, side_count = out.sidedefs.size() / 30;
  // The set holds each number once, so a set as large as the lump means that no vertex is
  // unreferenced.
  EXPECT_EQ(used_vertices.size(), vertex_count);
  std::set<std::pair<int, int>> places;
  for (size_t v = 0; v < vertex_count; v++) places.insert(out.Vertex(static_cast<int>(v)));
  EXPECT_EQ(places.size(), vertex_count);
  EXPECT_EQ(used_sides.size(), side_count);
  std::set<int> faced;
  for (size_t s = 0; s < side_count; s++) faced.insert(U16(out.sidedefs, 30 * s + 28));
  faced.erase(0xFFFF);
  EXPECT_EQ(faced.size(), out.sectors.size() / 26);
  if (pack_sides) {
    // Packing lets walls without a special share their sidedefs.
    std::set<int> plain;
    size_t plain_uses = 0;
    for (size_t i = 0; i < out.lines(); i++) {
      // Sidedefs on special lines are never merged, so they would only blur the count.
      if (U16(out.linedefs, 14 * i + 6) != 0) continue;
      for (int which : {0, 1})
        if (out.Side(i, which) != 0xFFFF) {
          plain.insert(out.Side(i, which));
          plain_uses++;
        }
    }
    // A shared sidedef adds a use but no new number: 3 uses of 2 sidedefs give 2 < 3.
    EXPECT_LT(plain.size(), plain_uses);
  }
}

class PruningRealLevels : public testing::TestWithParam<const char *> {};

TEST_P(PruningRealLevels, PrunedLevelsKeepEveryLineAndItsContents) {
  REQUIRE_REAL_WAD(path, GetParam());
  TestHost host;
  TestWad wad(host);
  ASSERT_EQ(wad.Load(path.c_str()), 0);
  int levels = 0;
  while (TestLevel *test = wad.NextLevel()) {
    levels++;
    SCOPED_TRACE(test->level.name());
    const MapLumps in = MapLumps::Of(test);
    for (bool pack_sides : {false, true}) {
      // Pruning changes the records in place, so each setting starts from a fresh level, while the
      // input bytes taken above serve both.
      test = wad.FreshLevel();
      // Sidedefs point to sectors, and linedefs to vertices and sidedefs, so the records pointed
      // to are read first.
      ReadVertices(test->level, test->lumps->Find("VERTEXES"));
      ReadSectors(test->level, test->lumps->Find("SECTORS"));
      ReadSidedefs(test->level, test->lumps->Find("SIDEDEFS"));
      ReadLinedefs(test->level, test->lumps->Find("LINEDEFS"));
      if (!pack_sides) {
        // Unpruned, the writers give back the very bytes that were read.
        WriteMapLumps(test);
        MapLumps same = MapLumps::Of(test);
        EXPECT_TRUE(same.vertexes == in.vertexes && same.sectors == in.sectors &&
                    same.sidedefs == in.sidedefs && same.linedefs == in.linedefs);
      }
      // Unused sectors must go here, since CheckPruned expects each sector left to be faced by a
      // sidedef.
      PruneLevel(test->level, host.report, host.progress, pack_sides, false);
      WriteMapLumps(test);
      CheckPruned(in, MapLumps::Of(test), pack_sides);
    }
  }
  // Without this, a WAD in which no level is found would pass with nothing checked.
  EXPECT_GT(levels, 0);
}

INSTANTIATE_TEST_SUITE_P(Freedoom, PruningRealLevels, REAL_WADS, RealWadTestName);

}  // namespace
