// Membership in the name tables of level lumps and GL lumps.
#ifndef TARVIK_WAD_WAD_NAMES_H
#define TARVIK_WAD_WAD_NAMES_H

#include <string>

bool IsLevelLumpName(const std::string &name);
bool IsGLLumpName(const std::string &name);

#endif
