/*
 * Builds the tables of one square room without a budget, with an empty one and with one free
 * thread, and expects equal bytes and equal texts in equal order.
 */
#include "driver/map_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blockmap/blockmap.h"
#include "driver/level_build.h"
#include "test_host.h"
#include "test_wad.h"
#include "wad_fixture.h"

namespace {

struct Tables {
  std::vector<uint8_t> blockmap, reject;
  std::vector<std::string> messages;
  // Stays -1 when the run had no budget.
  int free_after = -1;
};

// The tables of one square room, with the budget given (or none).
Tables BuildRoomTables(ThreadBudget *budget) {
  TestHost host;
  TestWad wad(host);
  TestLevel *room = LoadFixtureLevel(wad, SquareRoom());
  if (!room) return {};
  ReadLevelMap(host.info, *room->lumps, room->bsp);
  SetupBlockGrid(room->grid, room->level, host.report);
  // Texts from loading the room would otherwise come before the ones compared.
  host.messages.clear();
  Tables result;
  {
    MapTables tables({host.info.blockmap_limit, true}, room->grid, room->level, host.report,
                     host.progress, budget);
    tables.Start();
    // Sent between Start and TakeBlockmap, so a table text that was not held back could land ahead
    // of it.
    host.report.Message("node lumps written meanwhile\n");
    result.blockmap = tables.TakeBlockmap();
    result.reject = tables.TakeReject();
  }
  result.messages = host.messages;
  if (budget) result.free_after = budget->free();
  return result;
}

TEST(MapTables, OnALentThreadTheyAreTheTablesAndTextsBuiltInTurn) {
  const Tables in_turn = BuildRoomTables(nullptr);
  ASSERT_FALSE(in_turn.blockmap.empty());
  ASSERT_EQ(in_turn.reject.size(), 1u);  // one sector: one bit, in one byte
  // With this message alone, the order check below would prove nothing.
  ASSERT_GE(in_turn.messages.size(), 2u);
  EXPECT_EQ(in_turn.messages.front(), "node lumps written meanwhile\n")
      << "the tables' texts come where they are taken";

  // With 0 free, Take lends nothing and TakeBlockmap builds; with 1, the thread builds and gives
  // its place back.
  for (int free : {0, 1}) {
    SCOPED_TRACE(free ? "a thread free" : "no thread free");
    ThreadBudget budget(free);
    const Tables beside = BuildRoomTables(&budget);
    EXPECT_EQ(beside.blockmap, in_turn.blockmap);
    EXPECT_EQ(beside.reject, in_turn.reject);
    EXPECT_EQ(beside.messages, in_turn.messages);
    EXPECT_EQ(beside.free_after, free) << "the lent thread is given back";
  }
}

}  // namespace
