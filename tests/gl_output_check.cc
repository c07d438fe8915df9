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

struct Counts {
  int vertices, gl_vertices, lines, segs, subsectors, nodes;
};

std::string CheckSegs(const Bytes &segs, const Counts &n) {
  for (int i = 0; i < n.segs; i++) {
    for (int end : {0, 2}) {
      int v = U16(segs, 10 * i + end);
      if ((v & 0x8000) ? (v & 0x7FFF) >= n.gl_vertices : v >= n.vertices)
        return "GL seg " + std::to_string(i) + " names a missing vertex";
    }
    int line = U16(segs, 10 * i + 4), partner = U16(segs, 10 * i + 8);
    if (line != 0xFFFF && line >= n.lines)
      return "GL seg " + std::to_string(i) + " names a missing linedef";
    if (partner != 0xFFFF && (partner >= n.segs || U16(segs, 10 * partner + 8) != i))
      return "GL seg " + std::to_string(i) + " has a partner that is not its own";
  }
  return "";
}

// Subsectors take the segs in order, each at least one, all of them.
std::string CheckSubsectors(const Bytes &subsectors, const Counts &n) {
  int next = 0;
  for (int i = 0; i < n.subsectors; i++) {
    int count = U16(subsectors, 4 * i), first = U16(subsectors, 4 * i + 2);
    if (count == 0 || first != next)
      return "GL subsector " + std::to_string(i) + " does not follow the one before";
    next += count;
  }
  if (next != n.segs) return "the GL subsectors do not hold every GL seg";
  return "";
}

// Children come before their parents; the last node is the root.
std::string CheckNodes(const Bytes &nodes, const Counts &n) {
  if (n.nodes == 0 && n.subsectors != 1) return "several GL subsectors without a node";
  for (int i = 0; i < n.nodes; i++) {
    for (int at : {24, 26}) {
      int child = U16(nodes, 28 * i + at);
      if ((child & 0x8000) ? (child & 0x7FFF) >= n.subsectors : child >= i)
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

  const bool v2 = vert->size() >= 4 && std::memcmp(vert->data(), "gNd2", 4) == 0;
  Counts n;
  n.vertices = static_cast<int>(vertexes->size() / 4);
  n.gl_vertices = static_cast<int>(v2 ? (vert->size() - 4) / 8 : vert->size() / 4);
  n.lines = static_cast<int>(lines->size() / (hexen ? 16 : 14));
  n.segs = static_cast<int>(segs->size() / 10);
  n.subsectors = static_cast<int>(ssect->size() / 4);
  n.nodes = static_cast<int>(nodes->size() / 28);
  // Past the 16-bit limits the numbers wrap, as the overflow warnings say.
  if (n.vertices > 32767 || n.gl_vertices > 32767 || n.segs > 32767 || n.subsectors > 32767 ||
      n.nodes > 32767)
    return "";
  if (n.subsectors == 0) return "no GL subsectors";
  std::string fault = CheckSegs(*segs, n);
  if (fault.empty()) fault = CheckSubsectors(*ssect, n);
  if (fault.empty()) fault = CheckNodes(*nodes, n);
  return fault;
}
