/*
 * Turns a comma-separated list into patterns and tests level names against them. A list with
 * nothing between its commas gives no patterns, and no patterns means every level.
 */
#include "wad/level_selection.h"

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::vector<std::string> SplitLevelPatterns(std::string_view list) {
  std::vector<std::string> patterns;
  for (;;) {
    size_t comma = list.find(',');
    // With no comma left, substr(0, npos) takes the whole rest, the last item.
    std::string_view item = list.substr(0, comma);
    if (!item.empty()) patterns.emplace_back(item);
    if (comma == std::string_view::npos) return patterns;
    list.remove_prefix(comma + 1);
  }
}

// Greedy matching that goes back only to the last '*': linear in practice
// and never exponential, whatever the pattern.
bool LevelNameMatches(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0;
  size_t star = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || Upper(pattern[p]) == Upper(name[n]))) {
      p++;
      n++;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      // The star takes in one more character and the rest is retried: "*MAP" on "SKYMAP" fails at
      // S, K and Y, then matches from index 3.
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') p++;
  return p == pattern.size();
}

bool LevelSelected(const std::vector<std::string> &patterns, std::string_view name) {
  if (patterns.empty()) return true;
  for (const std::string &pattern : patterns)
    if (LevelNameMatches(pattern, name)) return true;
  return false;
}
