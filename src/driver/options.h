// Option parsing and the checks that complete the settings: ParseOptions
// and ValidateSettings (declared in tarvik.h) live in options.cc; this
// header gives their file-name helpers.
#ifndef TARVIK_DRIVER_OPTIONS_H
#define TARVIK_DRIVER_OPTIONS_H

#include <string>

// True when name ends with a dot and extension (letter case ignored) and
// that dot is not the first character of the name: ".gwa" is not a GWA name.
bool HasExtension(const std::string &name, const std::string &extension);

// A copy of name with everything after its last dot replaced by extension;
// a name without a dot gets a dot and the extension appended. The last dot
// is searched in the whole name, directories included.
std::string SwapExtension(const std::string &name, const std::string &extension);

#endif
