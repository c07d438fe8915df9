/*
 * Builds the name and text of a GL marker from a level's name, and reads that name back out of
 * such a text. Both builders switch at the same length, so the level's name stands in either the
 * marker's name or its text, not both.
 */
#include "wad/gl_level_marker.h"

namespace {

std::string_view Trimmed(std::string_view text) {
  const char *blanks = " \t\r";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool IsLevelKey(std::string_view key) {
  static constexpr std::string_view kKey = "LEVEL";
  if (key.size() != kKey.size()) return false;
  // Clearing bit 0x20 folds lower case onto upper: 'l' (0x6C) becomes 'L' (0x4C).
  for (size_t i = 0; i < key.size(); i++)
    if ((key[i] & ~0x20) != kKey[i]) return false;
  return true;
}

}  // namespace

std::string GLMarkerName(const std::string &level) {
  return level.size() <= kShortLevelName ? "GL_" + level : "GL_LEVEL";
}

std::string GLMarkerText(const std::string &level) {
  return level.size() <= kShortLevelName ? "" : "LEVEL=" + level + "\n";
}

std::string LevelNamedByGLMarker(std::string_view text) {
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Cut off before the continue below, or a line without the key would be read forever.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    size_t equals = line.find('=');
    if (equals == std::string_view::npos || !IsLevelKey(Trimmed(line.substr(0, equals))))
      continue;
    // The first LEVEL line wins, even with an empty value.
    return std::string(Trimmed(line.substr(equals + 1)));
  }
  return "";
}
