// Reads the node lumps of a built level into one neutral model, with code
// of its own (nothing of the builder's), and checks that every number in
// them names a written record. Formats: classic NODES/SEGS/SSECTORS,
// extended "XNOD" and compressed "ZNOD" NODES, GL nodes of version 1, 2
// and 5.
#ifndef TARVIK_TESTS_NODE_OUTPUT_READER_H
#define TARVIK_TESTS_NODE_OUTPUT_READER_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using LumpData = std::vector<uint8_t>;

enum class NodeFormat { kClassic, kXnod, kZnod, kGlV1, kGlV2, kGlV5, kXgln, kXgl2, kXgl3 };
const char *NodeFormatName(NodeFormat format);

constexpr uint32_t kNoRecord = 0xFFFFFFFF;

struct NodeVertex {
  double x, y;
};

// A vertex of the map's VERTEXES lump, or one the builder added: a GL
// vertex, or a split vertex of extended nodes.
struct VertexRef {
  bool added;
  uint32_t index;
  bool operator==(const VertexRef &) const = default;
};

struct NodeSeg {
  VertexRef start, end;
  uint32_t linedef;  // kNoRecord for a miniseg
  int side;          // 0 right, 1 left
  uint32_t partner;  // kNoRecord when none (always so in normal nodes)
};

struct NodeSubsector {
  uint32_t count, first;
};

struct ChildRef {
  bool subsector;
  uint32_t index;
};

struct NodeRecord {
  int x, y, dx, dy;
  int bbox[2][4];      // right child's then left child's: top, bottom, left, right
  ChildRef child[2];  // right, left
};

struct NodeModel {
  NodeFormat format = NodeFormat::kClassic;
  std::vector<NodeVertex> map_vertices;    // the VERTEXES lump
  std::vector<NodeVertex> added_vertices;  // GL_VERT, or the XNOD list
  std::vector<NodeSeg> segs;
  std::vector<NodeSubsector> subsectors;
  std::vector<NodeRecord> nodes;  // the root is the last
  LumpData extended_body;         // XNOD/ZNOD: the body after the magic, inflated

  const NodeVertex &Vertex(VertexRef ref) const {
    return ref.added ? added_vertices[ref.index] : map_vertices[ref.index];
  }
};

// Normal nodes; the format follows from the NODES magic. Returns false with
// the reason in `error` when the lumps cannot be decoded (wrong sizes,
// truncated data, a broken zlib stream, orgVerts not the VERTEXES count).
bool DecodeNormalNodes(const LumpData &vertexes, const LumpData &segs, const LumpData &ssectors,
                       const LumpData &nodes, NodeModel &model, std::string &error);

// GL nodes; the version follows from the GL_VERT magic.
bool DecodeGlNodes(const LumpData &vertexes, const LumpData &gl_vert, const LumpData &gl_segs,
                   const LumpData &gl_ssect, const LumpData &gl_nodes, NodeModel &model,
                   std::string &error);

// GL nodes of a text map's ZNODES lump ("XGLN", "XGL2", "XGL3", or the
// compressed "Z..." forms), against the map's own vertices. A seg's end is
// the start of the next seg of its subsector (the last wraps round).
// XGL3 partitions are given in whole units, truncated toward zero.
bool DecodeZnodes(const std::vector<NodeVertex> &map_vertices, const LumpData &znodes,
                  NodeModel &model, std::string &error);

// Which sides each linedef of the map has (right, left).
using LinedefSides = std::vector<std::array<bool, 2>>;

// Every number names a written record: seg vertices, linedefs and sides,
// GL partners (which must point back, with the ends swapped), subsector
// seg ranges (contiguous, adding up to the seg count), node children
// (earlier nodes, every node but the last and every subsector used exactly
// once). Returns one line per fault; none when the nodes are sound.
std::vector<std::string> CheckNodeReferences(const NodeModel &model, const LinedefSides &sides);

#endif
