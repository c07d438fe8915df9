// The geometry of a UDMF level read from its TEXTMAP with code of the
// tests' own: vertices, and the lines with the sectors their sides face.
// Enough to check the GL nodes a text level gets (nothing of the builder's
// reader is used).
#ifndef TARVIK_TESTS_TEXTMAP_GEOMETRY_H
#define TARVIK_TESTS_TEXTMAP_GEOMETRY_H

#include <string>
#include <vector>

#include "node_output_reader.h"
#include "node_point_check.h"

struct TextmapGeometry {
  std::vector<NodeVertex> vertices;
  MapGeometry map;
};

// False with the reason in `error` when the text is not the simple
// key = value; blocks this reader knows.
bool ReadTextmapGeometry(const std::string &text, TextmapGeometry &out, std::string &error);

#endif
