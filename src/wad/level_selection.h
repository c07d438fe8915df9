// Which levels a run builds: every level, or those a list of name patterns
// picks out.
#ifndef TARVIK_WAD_LEVEL_SELECTION_H
#define TARVIK_WAD_LEVEL_SELECTION_H

#include <string>
#include <string_view>
#include <vector>

// The patterns of a comma-separated list; empty items are left out.
std::vector<std::string> SplitLevelPatterns(std::string_view list);

// True when name matches pattern: '*' stands for any run of characters,
// '?' for any one character; letter case is ignored.
bool LevelNameMatches(std::string_view pattern, std::string_view name);

// True when patterns is empty (every level) or one of them matches name.
bool LevelSelected(const std::vector<std::string> &patterns, std::string_view name);

#endif
