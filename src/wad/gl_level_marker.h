// The marker that opens a level's GL lumps. A level name of up to five
// characters fits after "GL_"; a longer one cannot, so its marker is
// GL_LEVEL and its text holds a line "LEVEL=<name>" (other KEY=value lines
// may come with it).
#ifndef TARVIK_WAD_GL_LEVEL_MARKER_H
#define TARVIK_WAD_GL_LEVEL_MARKER_H

#include <string>
#include <string_view>

// The longest level name that goes into the marker's own name.
constexpr size_t kShortLevelName = 5;

std::string GLMarkerName(const std::string &level);
// The marker's data: empty for a short name.
std::string GLMarkerText(const std::string &level);
// The value of the text's LEVEL line (key in any letter case, blanks around
// the value dropped), or empty when it has none.
std::string LevelNamedByGLMarker(std::string_view text);

#endif
