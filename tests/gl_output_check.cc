/*
 * Tests whether the GL lumps of a built WAD agree with each other and with the map's vertices and
 * linedefs. CheckGLOutput finds the lumps by name, has DecodeGlNodes turn them into one NodeModel,
 * then checks segs, subsectors and nodes in that order. Each check returns an empty text when it
 * finds nothing, and the first fault ends the run.
 */
#include "gl_output_check.h"

#include <cstring>

#include "node_output_reader.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Bytes are widened to unsigned before shifting, since a top byte of 0x80 or more shifted by 24
// would not fit an int.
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
  // Worked out in 64 bits: a large count times 16 would overflow 32 bits and could slip past the
  // size test.
  if (count < 0 || dir < 0 || int64_t{dir} + int64_t{count} * 16 > int64_t(wad.size()))
    return nullptr;
  for (int32_t i = 0; i < count; i++) {
    size_t at = size_t(dir) + 16 * size_t(i);
    // Compares at most eight characters, so a full-length name such as GL_SSECT matches although
    // no zero byte ends it.
    if (std::strncmp(reinterpret_cast<const char *>(&wad[at + 8]), name, 8) != 0) continue;
    int32_t start = S32(wad, at), length = S32(wad, at + 4);
    if (start < 0 || length < 0 || int64_t{start} + length > int64_t(wad.size())) return nullptr;
    // The result points at the caller's holder, which must outlive it. An empty lump gives a
    // pointer to an empty vector, not null, so it differs from a missing one.
    holder.assign(wad.begin() + start, wad.begin() + start + length);
    return &holder;
  }
  return nullptr;
}

std::string CheckSegs(const NodeModel &gl, size_t lines) {
  for (size_t i = 0; i < gl.segs.size(); i++) {
    const NodeSeg &seg = gl.segs[i];
    for (VertexRef v : {seg.start, seg.end}) {
      // Added and map vertices are numbered separately, so the flag picks the list that bounds the
      // index.
      if (v.index >= (v.added ? gl.added_vertices : gl.map_vertices).size())
        return "GL seg " + std::to_string(i) + " names a missing vertex";
    }
    if (seg.linedef != kNoRecord && seg.linedef >= lines)
      return "GL seg " + std::to_string(i) + " names a missing linedef";
    // Partners must name each other: if seg 3 names 7, seg 7 must name 3. The range test comes
    // first because the second half indexes by partner.
    if (seg.partner != kNoRecord &&
        (seg.partner >= gl.segs.size() || gl.segs[seg.partner].partner != i))
      return "GL seg " + std::to_string(i) + " has a partner that is not its own";
  }
  return "";
}

// Subsectors take the segs in order, each at least one, all of them.
std::string CheckSubsectors(const NodeModel &gl) {
  // The first seg not yet claimed. With counts 4 and 3, the subsectors must start at 0 and 4, and
  // the total must be 7.
  uint64_t next = 0;
  for (size_t i = 0; i < gl.subsectors.size(); i++) {
    const NodeSubsector &sub = gl.subsectors[i];
    if (sub.count == 0 || sub.first != next)
      return "GL subsector " + std::to_string(i) + " does not follow the one before";
    next += sub.count;
  }
  // Catches segs left over at the end as well as a last subsector that runs past them.
  if (next != gl.segs.size()) return "the GL subsectors do not hold every GL seg";
  return "";
}

// Children come before their parents; the last node is the root.
std::string CheckNodes(const NodeModel &gl) {
  // A tree without nodes is a single subsector; the caller has already turned away a model with
  // none.
  if (gl.nodes.empty() && gl.subsectors.size() != 1) return "several GL subsectors without a node";
  for (size_t i = 0; i < gl.nodes.size(); i++) {
    for (const ChildRef &child : gl.nodes[i].child) {
      // A child node must have a lower index than its parent, which rules out loops; node 0 can
      // therefore have only subsectors as children.
      if (child.subsector ? child.index >= gl.subsectors.size() : child.index >= i)
        return "GL node " + std::to_string(i) + " has a bad child";
    }
  }
  return "";
}

}  // namespace

std::string CheckGLOutput(const Bytes &input, const Bytes &output, bool hexen) {
  // One holder per lump, since the pointers below refer to these and all are needed at once for
  // decoding.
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

  NodeModel gl;
  std::string error;
  if (!DecodeGlNodes(*vertexes, *vert, *segs, *ssect, *nodes, gl, error)) return error;
  if (gl.subsectors.empty()) return "no GL subsectors";
  // A linedef record takes 16 bytes in the Hexen layout and 14 in the Doom one; the wrong size
  // would give a wrong limit for the segs' linedef numbers.
  std::string fault = CheckSegs(gl, lines->size() / (hexen ? 16 : 14));
  if (fault.empty()) fault = CheckSubsectors(gl);
  if (fault.empty()) fault = CheckNodes(gl);
  return fault;
}
