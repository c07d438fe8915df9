#include "gl_output_check.h"

#include <cstring>

namespace {

using Bytes = std::vector<uint8_t>;

int U16(const Bytes &data, size_t at) { return data[at] | data[at + 1] << 8; }

int32_t S32(const Bytes &data, size_t at) {
  return static_cast<int32_t>(static_cast<uint32_t>(data[at]) |
                              static_cast<uint32_t>(data[at + 1]) << 8 |
                              static_cast<uint32_t>(data[at + 2]) << 16 |
                              static_cast<uint32_t>(data[at + 3]) << 24);
}

// The first lump of that name in a WAD, or none when missing or unreadable.
const Bytes *FindLump(const Bytes &wad, const char *name, Bytes &holder) {
  if (wad.size() < 12) return nullptr;
  int32_t count = S32(wad, 4), dir = S32(wad, 8);
  if (count < 0 || dir < 0 || int64_t{dir} + int64_t{count} * 16 > int64_t(wad.size()))
    return nullptr;
  for (int32_t i = 0; i < count; i++) {
    size_t at = size_t(dir) + 16 * size_t(i);
    if (std::strncmp(reinterpret_cast<const char *>(&wad[at + 8]), name, 8) != 0) continue;
    int32_t start = S32(wad, at), length = S32(wad, at + 4);
    if (start < 0 || length < 0 || int64_t{start} + length > int64_t(wad.size())) return nullptr;
    holder.assign(wad.begin() + start, wad.begin() + start + length);
    return &holder;
  }
  return nullptr;
}

uint32_t U32(const Bytes &data, size_t at) { return static_cast<uint32_t>(S32(data, at)); }

// Where the numbers sit in the records of GL nodes version 1 and 2, or 5.
struct Layout {
  bool v5;
  size_t seg_size, ssect_size, node_size;
  uint32_t gl_bit;  // marks a GL vertex in a seg, and a subsector in a child

  uint32_t Vertex(const Bytes &segs, size_t i, int end) const {
    return v5 ? U32(segs, seg_size * i + 4 * end) : U16(segs, seg_size * i + 2 * end);
  }
  uint32_t Line(const Bytes &segs, size_t i) const {
    return U16(segs, seg_size * i + (v5 ? 8 : 4));
  }
  uint32_t Partner(const Bytes &segs, size_t i) const {
    return v5 ? U32(segs, seg_size * i + 12) : U16(segs, seg_size * i + 8);
  }
  uint32_t None() const { return v5 ? 0xFFFFFFFFu : 0xFFFFu; }
  uint32_t Count(const Bytes &ssect, size_t i) const {
    return v5 ? U32(ssect, 8 * i) : U16(ssect, 4 * i);
  }
  uint32_t First(const Bytes &ssect, size_t i) const {
    return v5 ? U32(ssect, 8 * i + 4) : U16(ssect, 4 * i + 2);
  }
  uint32_t Child(const Bytes &nodes, size_t i, int side) const {
    return v5 ? U32(nodes, 32 * i + 24 + 4 * side) : U16(nodes, 28 * i + 24 + 2 * side);
  }
};

const Layout kClassic{false, 10, 4, 28, 0x8000u};
const Layout kV5{true, 16, 8, 32, 0x80000000u};

struct Counts {
  uint32_t vertices, gl_vertices, lines, segs, subsectors, nodes;
};

std::string CheckSegs(const Bytes &segs, const Counts &n, const Layout &at) {
  for (uint32_t i = 0; i < n.segs; i++) {
    for (int end : {0, 1}) {
      uint32_t v = at.Vertex(segs, i, end);
      if ((v & at.gl_bit) ? (v & ~at.gl_bit) >= n.gl_vertices : v >= n.vertices)
        return "GL seg " + std::to_string(i) + " names a missing vertex";
    }
    uint32_t line = at.Line(segs, i), partner = at.Partner(segs, i);
    if (line != 0xFFFF && line >= n.lines)
      return "GL seg " + std::to_string(i) + " names a missing linedef";
    if (partner != at.None() && (partner >= n.segs || at.Partner(segs, partner) != i))
      return "GL seg " + std::to_string(i) + " has a partner that is not its own";
  }
  return "";
}

// Subsectors take the segs in order, each at least one, all of them.
std::string CheckSubsectors(const Bytes &subsectors, const Counts &n, const Layout &at) {
  uint64_t next = 0;
  for (uint32_t i = 0; i < n.subsectors; i++) {
    uint32_t count = at.Count(subsectors, i), first = at.First(subsectors, i);
    if (count == 0 || first != next)
      return "GL subsector " + std::to_string(i) + " does not follow the one before";
    next += count;
  }
  if (next != n.segs) return "the GL subsectors do not hold every GL seg";
  return "";
}

// Children come before their parents; the last node is the root.
std::string CheckNodes(const Bytes &nodes, const Counts &n, const Layout &at) {
  if (n.nodes == 0 && n.subsectors != 1) return "several GL subsectors without a node";
  for (uint32_t i = 0; i < n.nodes; i++) {
    for (int side : {0, 1}) {
      uint32_t child = at.Child(nodes, i, side);
      if ((child & at.gl_bit) ? (child & ~at.gl_bit) >= n.subsectors : child >= i)
        return "GL node " + std::to_string(i) + " has a bad child";
    }
  }
  return "";
}

}  // namespace

std::string CheckGLOutput(const Bytes &input, const Bytes &output, bool hexen) {
  Bytes vert_b, segs_b, ssect_b, nodes_b, vertexes_b, lines_b;
  const Bytes *vert = FindLump(output, "GL_VERT", vert_b);
  const Bytes *segs = FindLump(output, "GL_SEGS", segs_b);
  const Bytes *ssect = FindLump(output, "GL_SSECT", ssect_b);
  const Bytes *nodes = FindLump(output, "GL_NODES", nodes_b);
  if (!vert || !segs || !ssect || !nodes) return "GL lumps missing";
  const Bytes *vertexes = FindLump(output, "VERTEXES", vertexes_b);
  if (!vertexes) vertexes = FindLump(input, "VERTEXES", vertexes_b);
  const Bytes *lines = FindLump(output, "LINEDEFS", lines_b);
  if (!lines) lines = FindLump(input, "LINEDEFS", lines_b);
  if (!vertexes || !lines) return "map lumps missing";

  auto magic = [&](const char *text) {
    return vert->size() >= 4 && std::memcmp(vert->data(), text, 4) == 0;
  };
  const bool fixed = magic("gNd2") || magic("gNd5");
  const Layout &at = magic("gNd5") ? kV5 : kClassic;
  Counts n;
  n.vertices = static_cast<uint32_t>(vertexes->size() / 4);
  n.gl_vertices = static_cast<uint32_t>(fixed ? (vert->size() - 4) / 8 : vert->size() / 4);
  n.lines = static_cast<uint32_t>(lines->size() / (hexen ? 16 : 14));
  n.segs = static_cast<uint32_t>(segs->size() / at.seg_size);
  n.subsectors = static_cast<uint32_t>(ssect->size() / at.ssect_size);
  n.nodes = static_cast<uint32_t>(nodes->size() / at.node_size);
  if (n.subsectors == 0) return "no GL subsectors";
  std::string fault = CheckSegs(*segs, n, at);
  if (fault.empty()) fault = CheckSubsectors(*ssect, n, at);
  if (fault.empty()) fault = CheckNodes(*nodes, n, at);
  return fault;
}
