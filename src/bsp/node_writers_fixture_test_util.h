// A fixture level whose node lumps the writers fill from records placed in
// the level arrays by hand, and ways to read the written lumps back.
#ifndef TARVIK_BSP_NODE_WRITERS_FIXTURE_TEST_UTIL_H
#define TARVIK_BSP_NODE_WRITERS_FIXTURE_TEST_UTIL_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "level/level.h"
#include "test_host.h"
#include "bsp/xnod_writer.h"
#include "wad/level_lumps.h"
#include "wad/wad_file.h"
#include "wad/wad_reader.h"
#include "wad_fixture.h"
#include "test_wad.h"

// The writers fill the lumps of the current fixture level from records
// placed in the level arrays by hand.
class NodeWritersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_level = LoadFixtureLevel(wad, SquareRoom());
    ASSERT_TRUE(test_level);
  }

  TestLevel &test() { return *test_level; }

  Vertex *V(double x, double y, bool gl = false) {
    Level &level = test().level;
    Vertex *v = level.AllocVertex();
    v->x = x;
    v->y = y;
    v->index = gl ? level.gl_vertex_count++ : level.normal_vertex_count++;
    v->is_gl = gl;
    return v;
  }

  Linedef *Line(Vertex *start, Vertex *end, int index) {
    Linedef *line = test().level.AllocLinedef();
    line->start_vertex = start;
    line->end_vertex = end;
    line->index = index;
    return line;
  }

  Seg *MakeSeg(Vertex *start, Vertex *end, Linedef *line, int side, int out_index,
                      double angle = 0) {
    Seg *seg = test().bsp.AllocSeg();
    seg->start_vertex = start;
    seg->end_vertex = end;
    seg->linedef = line;
    seg->side = side;
    seg->out_index = out_index;
    seg->angle = angle;
    return seg;
  }

  static void Twins(Seg *a, Seg *b) {
    a->twin = b;
    b->twin = a;
  }

  // The extended normal nodes as the level's build stores them.
  static void StoreXnod(TestLevel &level, const std::vector<Node *> &order, int map_vertices,
                        bool compress) {
    level.Store("SEGS", {});
    level.Store("SSECTORS", {});
    level.Store("NODES", XnodLump(level.bsp, order, map_vertices, compress));
  }

  // The bytes of a written lump of the current level.
  Bytes Written(const char *name, bool gl) {
    const Lump *lump = nullptr;
    if (!gl) {
      lump = test().lumps->Find(name);
    } else if (const Lump *marker = wad.wad.current_level->gl_marker) {
      for (const Lump &entry : marker->gl_lumps)
        if (entry.name == name) lump = &entry;
    }
    if (!lump) {
      ADD_FAILURE() << name << " was not written";
      return {};
    }
    return Bytes(lump->data.begin(), lump->data.begin() + lump->length);
  }

  // The lump cut into records of 16-bit fields (signed when asked).
  static std::vector<std::vector<int>> Fields16(const Bytes &bytes, size_t record_size,
                                                bool is_signed = false) {
    std::vector<std::vector<int>> records;
    for (size_t at = 0; at + record_size <= bytes.size(); at += record_size) {
      std::vector<int> fields;
      for (size_t f = at; f < at + record_size; f += 2) {
        int value = bytes[f] | bytes[f + 1] << 8;
        fields.push_back(is_signed ? static_cast<int16_t>(value) : value);
      }
      records.push_back(fields);
    }
    EXPECT_EQ(bytes.size() % record_size, 0u);
    return records;
  }

  TestHost host;
  TestWad wad{host};
  TestLevel *test_level = nullptr;
};

using Records16 = std::vector<std::vector<int>>;

// Little-endian bytes written out by hand, field by field: what a lump
// should hold.
struct ExpectedBytes {
  Bytes bytes;
  ExpectedBytes &U8(int v) {
    bytes.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  ExpectedBytes &U16(int v) { return U8(v & 0xFF).U8((v >> 8) & 0xFF); }
  ExpectedBytes &U32(uint32_t v) {
    return U16(static_cast<int>(v & 0xFFFF)).U16(static_cast<int>(v >> 16));
  }
};

#endif
