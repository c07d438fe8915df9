// Builds a level in memory record by record, counting references the way
// the map readers do, for tests of the passes that run after loading.
#ifndef TARVIK_LEVEL_TEST_MAP_TEST_UTIL_H
#define TARVIK_LEVEL_TEST_MAP_TEST_UTIL_H

#include <cstring>
#include <memory>
#include <string>

#include "level/level.h"
#include "test_level.h"

struct TestMap {
  // A level of its own; on the given lumps for tests of the writers.
  explicit TestMap(TestHost &host, LevelLumps *lumps = nullptr) : host(host), lumps_(lumps) {}

  Level &level() { return test_->level; }
  // An empty level again, as a new test would get it.
  void StartAgain() { test_ = std::make_unique<TestLevel>(host, lumps_); }

  Vertex *AddVertex(double x, double y) {
    Level &level = this->level();
    Vertex *v = level.AllocVertex();
    v->x = x;
    v->y = y;
    v->index = level.vertices.count() - 1;
    level.normal_vertex_count = level.vertices.count();
    return v;
  }

  Sector *AddSector(int tag = 0) {
    Sector *s = level().AllocSector();
    s->index = level().sectors.count() - 1;
    s->tag = tag;
    return s;
  }

  Sidedef *AddSide(Sector *sector, const std::string &middle = "WALL", int offset_x = 0,
                   int offset_y = 0) {
    Sidedef *side = level().AllocSidedef();
    side->index = level().sidedefs.count() - 1;
    side->sector = sector;
    if (sector) sector->ref_count++;
    std::memcpy(side->middle_texture, middle.data(), std::min<size_t>(8, middle.size()));
    side->offset_x = offset_x;
    side->offset_y = offset_y;
    return side;
  }

  Linedef *AddLine(Vertex *start, Vertex *end, Sidedef *right, Sidedef *left = nullptr,
                   int type = 0) {
    Linedef *line = level().AllocLinedef();
    line->index = level().linedefs.count() - 1;
    line->start_vertex = start;
    line->end_vertex = end;
    start->ref_count++;
    end->ref_count++;
    line->right_side = right;
    line->left_side = left;
    line->line_type = type;
    line->is_zero_length = start->x == end->x && start->y == end->y;
    for (Sidedef *side : {right, left}) {
      if (!side) continue;
      side->ref_count++;
      if (type > 0) side->used_by_special |= 1;
    }
    return line;
  }

  TestHost &host;

 private:
  LevelLumps *lumps_;
  std::unique_ptr<TestLevel> test_ = std::make_unique<TestLevel>(host, lumps_);
};

#endif
