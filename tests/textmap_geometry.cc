/*
 * Reads the text in three passes: it strips comments, collects vertices, linedefs and sidedefs
 * block by block, then turns the linedefs into MapLines. Resolving indices last lets a linedef
 * come before the vertices and sidedefs it names. The last pass also grows the map's bounding box.
 */
#include "textmap_geometry.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

namespace {

// Drops comments, so that blocks and assignments can be read by their
// punctuation alone.
std::string WithoutComments(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); i++) {
    if (text.compare(i, 2, "//") == 0) {
      while (i < text.size() && text[i] != '\n') i++;
    } else if (text.compare(i, 2, "/*") == 0) {
      size_t end = text.find("*/", i + 2);
      i = end == std::string::npos ? text.size() : end + 1;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string Trim(const std::string &s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) a++;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) b--;
  return s.substr(a, b - a);
}

using Block = std::map<std::string, std::string>;

}  // namespace

// Expects an empty out: vertices are appended, and v1 and v2 count from the start of that list.
// After a false return, out may be partly filled.
bool ReadTextmapGeometry(const std::string &text, TextmapGeometry &out, std::string &error) {
  const std::string plain = WithoutComments(text);
  struct Line {
    long v1, v2, front, back;
  };
  std::vector<Line> lines;
  std::vector<long> side_sector;
  size_t at = 0;
  while (at < plain.size()) {
    const size_t open = plain.find('{', at), semi = plain.find(';', at);
    if (open == std::string::npos) break;
    // A semicolon before the next brace ends something like `namespace = "doom";`. With no
    // semicolon left, semi is npos, the largest value, and the test is false.
    if (semi < open) {  // a global assignment
      at = semi + 1;
      continue;
    }
    const std::string kind = Trim(plain.substr(at, open - at));
    const size_t close = plain.find('}', open);
    if (close == std::string::npos) {
      error = "a block of " + kind + " is not closed";
      return false;
    }
    Block block;
    const std::string body = plain.substr(open + 1, close - open - 1);
    for (size_t p = 0; p < body.size();) {
      const size_t end = body.find(';', p);
      if (end == std::string::npos) break;
      const std::string assignment = body.substr(p, end - p);
      const size_t eq = assignment.find('=');
      // A key given twice keeps its last value.
      if (eq != std::string::npos) block[Trim(assignment.substr(0, eq))] = Trim(assignment.substr(eq + 1));
      p = end + 1;
    }
    // A missing key gives `none`; a value that does not start with a number gives 0.
    auto number = [&](const char *key, long none) {
      auto it = block.find(key);
      return it == block.end() ? none : std::strtol(it->second.c_str(), nullptr, 10);
    };
    if (kind == "vertex") {
      // A missing coordinate reads as 0, since block[] adds an empty string.
      out.vertices.push_back({std::strtod(block["x"].c_str(), nullptr), std::strtod(block["y"].c_str(), nullptr)});
    } else if (kind == "linedef") {
      lines.push_back({number("v1", -1), number("v2", -1), number("sidefront", -1), number("sideback", -1)});
    } else if (kind == "sidedef") {
      side_sector.push_back(number("sector", -1));
    }
    at = close + 1;
  }
  // No side, an index past the sidedefs and a sidedef without a sector all give -1: with 3
  // sidedefs, side 3 does.
  auto sector_of = [&](long side) {
    return side >= 0 && side < static_cast<long>(side_sector.size()) ? static_cast<int>(side_sector[side]) : -1;
  };
  // The first line end sets all four bounds, so a map spanning x 100 to 200 gets min_x 100, not 0.
  // Vertices that no line uses do not count.
  bool first = true;
  for (const Line &l : lines) {
    if (l.v1 < 0 || l.v2 < 0 || l.v1 >= static_cast<long>(out.vertices.size()) ||
        l.v2 >= static_cast<long>(out.vertices.size())) {
      error = "a linedef names a vertex the text lacks";
      return false;
    }
    MapLine line{out.vertices[l.v1], out.vertices[l.v2], {sector_of(l.front), sector_of(l.back)}};
    out.map.lines.push_back(line);
    for (NodeVertex p : {line.a, line.b}) {
      out.map.min_x = first ? p.x : std::min(out.map.min_x, p.x);
      out.map.max_x = first ? p.x : std::max(out.map.max_x, p.x);
      out.map.min_y = first ? p.y : std::min(out.map.min_y, p.y);
      out.map.max_y = first ? p.y : std::max(out.map.max_y, p.y);
      first = false;
    }
  }
  return true;
}
