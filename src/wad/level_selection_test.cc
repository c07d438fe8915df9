/*
 * Checks the matcher against a table of patterns, names and expected answers, then the splitter
 * and the selection that rests on both ideas.
 */
#include "wad/level_selection.h"

#include <gtest/gtest.h>

namespace {

TEST(LevelSelection, PatternsMatchNamesWithWildcardsIgnoringCase) {
  const struct {
    const char *pattern;
    const char *name;
    bool matches;
  } cases[] = {
      {"MAP01", "MAP01", true},     {"map01", "MAP01", true},    {"MAP01", "MAP010", false},
      {"MAP0?", "MAP07", true},     {"MAP0?", "MAP10", false},   {"MAP0?", "MAP0", false},
      {"MAP*", "MAP", true},        {"MAP*", "MAPTEST", true},   {"*", "SKYMAP", true},
      {"*MAP", "SKYMAP", true},     {"*MAP", "MAP01", false},    {"E?M*", "e1m9", true},
      {"E?M*", "E1X1", false},      {"*1*1", "E1M1", true},      {"*1*1", "E1M2", false},
      {"M*P*1", "MAP01", true},     {"??????", "CREDIT", true},  {"???", "MAP01", false},
      {"**?*", "A", true},          {"?", "", false},            {"*", "", true},
  };
  for (const auto &c : cases)
    EXPECT_EQ(LevelNameMatches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

TEST(LevelSelection, ListsSplitAtCommasAndSelectAnyMatch) {
  // The doubled comma and the trailing one each give an empty item, so three of the five pieces
  // remain.
  EXPECT_EQ(SplitLevelPatterns("MAP01,e?m*,,SKYMAP,"),
            (std::vector<std::string>{"MAP01", "e?m*", "SKYMAP"}));
  EXPECT_TRUE(SplitLevelPatterns("").empty());
  const std::vector<std::string> patterns = {"MAP01", "E?M1"};
  // The first pattern fails on E3M1 and the second matches, so a failed pattern must not end the
  // search.
  EXPECT_TRUE(LevelSelected(patterns, "E3M1"));
  EXPECT_TRUE(LevelSelected(patterns, "map01"));
  EXPECT_FALSE(LevelSelected(patterns, "MAP02"));
  // No patterns at all is a match for every name.
  EXPECT_TRUE(LevelSelected({}, "ANYTHING"));
}

}  // namespace
