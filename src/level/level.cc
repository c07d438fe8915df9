#include "level/level.h"

const std::string &Level::name() const {
  static const std::string none;  // constant: records made in memory have no name
  return lumps ? lumps->name() : none;
}
