/*
 * Decodes the node lumps of Doom maps from raw bytes into one NodeModel and cross-checks the
 * numbers in it. The three public decoders reset the model, choose the format from the magic bytes
 * and read records through a bounds-checked Cursor, inflating compressed lumps first. They bring
 * the formats' differing flags and none values to a common form, so that CheckNodeReferences can
 * treat the models nearly alike. The decoders check sizes and counts; whether an index points at
 * an existing record is left to CheckNodeReferences, to be called on a model whose decoding
 * returned true.
 */
#include "node_output_reader.h"

#include <zlib.h>

#include <cstring>

namespace {

// Little-endian reads that never leave the data: a read past the end gives
// zero and marks the cursor as failed.
class Cursor {
 public:
  explicit Cursor(const LumpData &data, size_t at = 0) : data_(data), at_(at) {}

  bool Failed() const { return failed_; }
  size_t Left() const { return at_ <= data_.size() ? data_.size() - at_ : 0; }
  // Whether `count` records of `size` bytes remain; checked before sizing a
  // vector by a count read from the data.
  bool Holds(uint64_t count, uint64_t size) {
    // The product is taken in 64 bits, so a 32-bit count times a record size of at most 40 bytes
    // cannot wrap and pass by mistake. On failure the position stays put and the callers skip
    // their loop.
    if (count * size <= Left()) return true;
    failed_ = true;
    return false;
  }

  uint32_t U8() { return static_cast<uint32_t>(Take(1)); }
  uint32_t U16() { return static_cast<uint32_t>(Take(2)); }
  uint32_t U32() { return static_cast<uint32_t>(Take(4)); }
  int S16() { return static_cast<int16_t>(U16()); }
  int32_t S32() { return static_cast<int32_t>(U32()); }

 private:
  uint64_t Take(size_t bytes) {
    if (Left() < bytes) {
      failed_ = true;
      // Jumping to the end makes Left() zero, so loops that run until the data is used up also
      // stop after a short read.
      at_ = data_.size();
      return 0;
    }
    uint64_t value = 0;
    for (size_t i = 0; i < bytes; i++) value |= uint64_t{data_[at_ + i]} << (8 * i);
    at_ += bytes;
    return value;
  }

  // Only a reference is held, so the lump has to outlive the cursor.
  const LumpData &data_;
  size_t at_;
  // Once set it stays set, so a decoder can read on and ask once at the end.
  bool failed_ = false;
};

bool StartsWith(const LumpData &lump, const char *magic) {
  return lump.size() >= 4 && std::memcmp(lump.data(), magic, 4) == 0;
}

bool WholeRecords(const LumpData &lump, size_t header, size_t size, const char *name,
                  std::string &error) {
  // The size test comes first because the subtraction would wrap for a lump shorter than its
  // header. With a 4-byte header and 8-byte records, 20 bytes pass as two records and 18 fail; a
  // lump of just the header passes as none.
  if (lump.size() >= header && (lump.size() - header) % size == 0) return true;
  error = std::string(name) + " holds " + std::to_string(lump.size()) +
          " bytes, not whole records of " + std::to_string(size);
  return false;
}

std::vector<NodeVertex> ReadMapVertices(const LumpData &vertexes) {
  std::vector<NodeVertex> vertices;
  Cursor in(vertexes);
  while (in.Left() >= 4) {
    int x = in.S16();
    vertices.push_back({double(x), double(in.S16())});
  }
  return vertices;
}

NodeVertex FixedVertex(Cursor &in) {
  // Coordinates are 16.16 fixed point: 98304 becomes 1.5. A double holds such values exactly.
  int32_t x = in.S32();
  return {x / 65536.0, in.S32() / 65536.0};
}

ChildRef Child(uint32_t raw, bool wide) {
  // The top bit tells subsector from node and the rest is the index: 0x8005 is subsector 5 in the
  // narrow form, but node 32773 in the wide one, whose flag is bit 31.
  uint32_t flag = wide ? 0x80000000u : 0x8000u;
  return {(raw & flag) != 0, raw & (flag - 1)};
}

NodeRecord ReadNode(Cursor &in, bool wide) {
  NodeRecord node;
  node.x = in.S16();
  node.y = in.S16();
  node.dx = in.S16();
  node.dy = in.S16();
  for (auto &box : node.bbox)
    for (int &edge : box) edge = in.S16();
  for (ChildRef &child : node.child) child = Child(wide ? in.U32() : in.U16(), wide);
  return node;
}

uint32_t OrNone(uint32_t value, uint32_t none) { return value == none ? kNoRecord : value; }

// Inflates one zlib stream; the output is bounded so that a broken stream
// cannot make the test allocate without end.
bool Inflate(const uint8_t *data, size_t size, LumpData &out, std::string &error) {
  constexpr size_t kMaxOutput = size_t{1} << 30;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) {
    error = "inflateInit failed";
    return false;
  }
  stream.next_in = const_cast<uint8_t *>(data);
  stream.avail_in = static_cast<uInt>(size);
  out.clear();
  int result = Z_OK;
  // A stream cut short does not loop forever: with no input left and no progress to make, inflate
  // returns Z_BUF_ERROR, which ends the loop.
  while (result == Z_OK && out.size() < kMaxOutput) {
    size_t had = out.size();
    out.resize(had + 65536);
    stream.next_out = out.data() + had;
    stream.avail_out = 65536;
    result = inflate(&stream, Z_NO_FLUSH);
    out.resize(had + 65536 - stream.avail_out);
  }
  // Bytes left over after the stream's end count as a failure too, and so does stopping at
  // kMaxOutput with the result still Z_OK.
  bool whole = result == Z_STREAM_END && stream.avail_in == 0;
  inflateEnd(&stream);
  if (!whole) error = "the ZNOD stream does not inflate to its end cleanly";
  return whole;
}

// What every extended form begins with: the count of the map's own
// vertices (which must match the map), the added vertices, and the
// subsectors' seg counts. `first` ends as the number of segs they hold.
bool ReadExtendedHead(Cursor &in, NodeModel &model, uint32_t &original, uint32_t &first,
                      std::string &error) {
  original = in.U32();
  if (original != model.map_vertices.size()) {
    error = "orgVerts is " + std::to_string(original) + " but the map has " +
            std::to_string(model.map_vertices.size()) + " vertices";
    return false;
  }
  uint32_t added = in.U32();
  // When Holds fails the loop is skipped and the function can still return true; the caller has to
  // test in.Failed() once it has read the rest.
  if (in.Holds(added, 8))
    for (uint32_t i = 0; i < added; i++) model.added_vertices.push_back(FixedVertex(in));
  uint32_t subsectors = in.U32();
  first = 0;
  if (in.Holds(subsectors, 4))
    for (uint32_t i = 0; i < subsectors; i++) {
      uint32_t count = in.U32();
      // The lump stores only counts, so each start is the running sum: counts 3, 4, 5 give first
      // 0, 3, 7 and leave 12 behind.
      model.subsectors.push_back({count, first});
      first += count;
    }
  return true;
}

bool DecodeExtended(const LumpData &body, NodeModel &model, std::string &error) {
  Cursor in(body);
  uint32_t original = 0, first = 0;
  if (!ReadExtendedHead(in, model, original, first, error)) return false;
  uint32_t segs = in.U32();
  // One number range covers both vertex lists: with 100 map vertices, 103 is added vertex 3.
  auto vertex = [&](uint32_t n) {
    return n < original ? VertexRef{false, n} : VertexRef{true, n - original};
  };
  // A seg is two 4-byte vertices, a 2-byte linedef and a 1-byte side. The seg count is not
  // compared with first here; CheckNodeReferences reports a mismatch.
  if (in.Holds(segs, 11))
    for (uint32_t i = 0; i < segs; i++) {
      NodeSeg seg;
      seg.start = vertex(in.U32());
      seg.end = vertex(in.U32());
      seg.linedef = in.U16();
      seg.side = static_cast<int>(in.U8());
      seg.partner = kNoRecord;
      model.segs.push_back(seg);
    }
  uint32_t nodes = in.U32();
  if (in.Holds(nodes, 32))
    for (uint32_t i = 0; i < nodes; i++) model.nodes.push_back(ReadNode(in, true));
  if (in.Failed() || in.Left() != 0) {
    error = in.Failed() ? "the extended nodes end early"
                        : std::to_string(in.Left()) + " bytes follow the extended nodes";
    return false;
  }
  return true;
}

bool DecodeClassicNormal(const LumpData &segs, const LumpData &ssectors, const LumpData &nodes,
                         NodeModel &model, std::string &error) {
  // The loops below run until no bytes are left and do not ask in.Failed(), so whole records must
  // be certain before they start.
  if (!WholeRecords(segs, 0, 12, "SEGS", error) ||
      !WholeRecords(ssectors, 0, 4, "SSECTORS", error) ||
      !WholeRecords(nodes, 0, 28, "NODES", error))
    return false;
  for (Cursor in(segs); in.Left() > 0;) {
    NodeSeg seg;
    // Classic segs have no flag for added vertices: those a node builder adds are stored in
    // VERTEXES itself, and so are in map_vertices.
    seg.start = {false, in.U16()};
    seg.end = {false, in.U16()};
    in.U16();  // angle
    seg.linedef = OrNone(in.U16(), 0xFFFF);
    seg.side = static_cast<int>(in.U16());
    in.U16();  // offset
    seg.partner = kNoRecord;
    model.segs.push_back(seg);
  }
  for (Cursor in(ssectors); in.Left() > 0;) {
    uint32_t count = in.U16();
    model.subsectors.push_back({count, in.U16()});
  }
  for (Cursor in(nodes); in.Left() > 0;) model.nodes.push_back(ReadNode(in, false));
  return true;
}

}  // namespace

const char *NodeFormatName(NodeFormat format) {
  switch (format) {
    case NodeFormat::kClassic: return "classic";
    case NodeFormat::kXnod: return "XNOD";
    case NodeFormat::kZnod: return "ZNOD";
    case NodeFormat::kGlV1: return "GL v1";
    case NodeFormat::kGlV2: return "GL v2";
    case NodeFormat::kGlV5: return "GL v5";
    case NodeFormat::kXgln: return "XGLN";
    case NodeFormat::kXgl2: return "XGL2";
    case NodeFormat::kXgl3: return "XGL3";
  }
  return "?";
}

bool DecodeNormalNodes(const LumpData &vertexes, const LumpData &segs, const LumpData &ssectors,
                       const LumpData &nodes, NodeModel &model, std::string &error) {
  model = NodeModel();
  if (!WholeRecords(vertexes, 0, 4, "VERTEXES", error)) return false;
  model.map_vertices = ReadMapVertices(vertexes);
  bool compressed = StartsWith(nodes, "ZNOD");
  // Without a magic the lumps are taken as classic, and model.format keeps the value NodeModel()
  // gave it.
  if (!compressed && !StartsWith(nodes, "XNOD")) return DecodeClassicNormal(segs, ssectors, nodes, model, error);

  model.format = compressed ? NodeFormat::kZnod : NodeFormat::kXnod;
  if (!segs.empty() || !ssectors.empty()) {
    error = "SEGS and SSECTORS must be empty beside extended nodes";
    return false;
  }
  if (compressed) {
    if (!Inflate(nodes.data() + 4, nodes.size() - 4, model.extended_body, error)) return false;
  } else {
    model.extended_body.assign(nodes.begin() + 4, nodes.end());
  }
  // The body passed in is a member of the model being filled, so DecodeExtended must not reset the
  // model or change extended_body while its cursor reads from it.
  return DecodeExtended(model.extended_body, model, error);
}

bool DecodeGlNodes(const LumpData &vertexes, const LumpData &gl_vert, const LumpData &gl_segs,
                   const LumpData &gl_ssect, const LumpData &gl_nodes, NodeModel &model,
                   std::string &error) {
  model = NodeModel();
  if (!WholeRecords(vertexes, 0, 4, "VERTEXES", error)) return false;
  model.map_vertices = ReadMapVertices(vertexes);
  bool v5 = StartsWith(gl_vert, "gNd5");
  if (v5 || StartsWith(gl_vert, "gNd2")) {
    model.format = v5 ? NodeFormat::kGlV5 : NodeFormat::kGlV2;
    if (!WholeRecords(gl_vert, 4, 8, "GL_VERT", error)) return false;
    for (Cursor in(gl_vert, 4); in.Left() > 0;) model.added_vertices.push_back(FixedVertex(in));
  } else if (gl_vert.size() >= 3 && std::memcmp(gl_vert.data(), "gNd", 3) == 0) {
    // A gNd with another fourth byte must not fall through to v1, which has no magic and would
    // read the header as a vertex.
    error = "GL_VERT has an unknown version magic";
    return false;
  } else {
    model.format = NodeFormat::kGlV1;
    if (!WholeRecords(gl_vert, 0, 4, "GL_VERT", error)) return false;
    model.added_vertices = ReadMapVertices(gl_vert);
  }
  // A v5 seg is 4 + 4 + 2 + 2 + 4 bytes, an older one five 16-bit fields; linedef and side stay 16
  // bits wide in both.
  size_t seg_size = v5 ? 16 : 10, ssect_size = v5 ? 8 : 4, node_size = v5 ? 32 : 28;
  if (!WholeRecords(gl_segs, 0, seg_size, "GL_SEGS", error) ||
      !WholeRecords(gl_ssect, 0, ssect_size, "GL_SSECT", error) ||
      !WholeRecords(gl_nodes, 0, node_size, "GL_NODES", error))
    return false;
  uint32_t gl_flag = v5 ? 0x80000000u : 0x8000u;
  // The top bit selects GL_VERT over VERTEXES: in the 16-bit form 0x8003 is added vertex 3.
  auto vertex = [&](uint32_t raw) { return VertexRef{(raw & gl_flag) != 0, raw & (gl_flag - 1)}; };
  for (Cursor in(gl_segs); in.Left() > 0;) {
    NodeSeg seg;
    seg.start = vertex(v5 ? in.U32() : in.U16());
    seg.end = vertex(v5 ? in.U32() : in.U16());
    seg.linedef = OrNone(in.U16(), 0xFFFF);
    seg.side = static_cast<int>(in.U16());
    seg.partner = v5 ? in.U32() : OrNone(in.U16(), 0xFFFF);
    model.segs.push_back(seg);
  }
  for (Cursor in(gl_ssect); in.Left() > 0;) {
    uint32_t count = v5 ? in.U32() : in.U16();
    model.subsectors.push_back({count, v5 ? in.U32() : in.U16()});
  }
  for (Cursor in(gl_nodes); in.Left() > 0;) model.nodes.push_back(ReadNode(in, v5));
  return true;
}

std::vector<std::string> CheckNodeReferences(const NodeModel &model, const LinedefSides &sides) {
  std::vector<std::string> faults;
  auto fault = [&](const std::string &what) {
    if (faults.size() < 20) faults.push_back(what);
  };
  // GL forms may hold segs without a linedef, which run along partition lines; in the other forms
  // each seg must have one.
  bool gl = model.format != NodeFormat::kClassic && model.format != NodeFormat::kXnod &&
            model.format != NodeFormat::kZnod;
  auto vertex_ok = [&](VertexRef ref) {
    return ref.index < (ref.added ? model.added_vertices.size() : model.map_vertices.size());
  };
  const size_t seg_count = model.segs.size();
  for (size_t i = 0; i < seg_count; i++) {
    const NodeSeg &seg = model.segs[i];
    std::string name = "seg " + std::to_string(i);
    if (!vertex_ok(seg.start) || !vertex_ok(seg.end)) fault(name + " names a missing vertex");
    // The order of these branches guards the lookup in sides: linedef and side are known to be in
    // range by the time they are used as indexes.
    if (seg.linedef == kNoRecord) {
      if (!gl) fault(name + " has no linedef");
    } else if (seg.linedef >= sides.size()) {
      fault(name + " names missing linedef " + std::to_string(seg.linedef));
    } else if (seg.side != 0 && seg.side != 1) {
      fault(name + " has side " + std::to_string(seg.side));
    } else if (!sides[seg.linedef][seg.side]) {
      fault(name + " lies on a side its linedef lacks");
    }
    if (seg.partner == kNoRecord) continue;
    if (seg.partner >= seg_count) {
      fault(name + " names missing partner " + std::to_string(seg.partner));
      continue;
    }
    const NodeSeg &partner = model.segs[seg.partner];
    // Partners have to name each other (5 names 9, 9 names 5) and run between the same vertices in
    // opposite directions.
    if (partner.partner != i) fault(name + "'s partner does not point back");
    if (!(partner.start == seg.end) || !(partner.end == seg.start))
      fault(name + "'s partner runs between other vertices");
  }

  // The seg at which the next subsector must start, as the ranges may leave no gap and not
  // overlap. It is 64 bits wide so that first + count cannot wrap.
  uint64_t next_first = 0;
  for (size_t i = 0; i < model.subsectors.size(); i++) {
    const NodeSubsector &sub = model.subsectors[i];
    if (sub.count == 0) fault("subsector " + std::to_string(i) + " has no segs");
    if (sub.first != next_first)
      fault("subsector " + std::to_string(i) + " starts at seg " + std::to_string(sub.first) +
            ", not " + std::to_string(next_first));
    // Goes on from this subsector's own start, so one wrong start is not reported again for each
    // one after it.
    next_first = uint64_t{sub.first} + sub.count;
  }
  if (next_first != seg_count)
    fault("the subsectors cover " + std::to_string(next_first) + " segs of " +
          std::to_string(seg_count));

  std::vector<int> sub_uses(model.subsectors.size()), node_uses(model.nodes.size());
  for (size_t n = 0; n < model.nodes.size(); n++)
    for (const ChildRef &child : model.nodes[n].child) {
      std::string name = "node " + std::to_string(n);
      if (child.subsector) {
        if (child.index < sub_uses.size())
          sub_uses[child.index]++;
        else
          fault(name + " names missing subsector " + std::to_string(child.index));
      } else if (child.index < n) {  // so the last node is the root
        node_uses[child.index]++;
      } else {
        fault(name + " names node " + std::to_string(child.index) + ", not an earlier one");
      }
    }
  // A map that is one convex area needs no nodes, and its single subsector is then no node's
  // child.
  if (model.nodes.empty() && model.subsectors.size() != 1)
    fault("no nodes, but " + std::to_string(model.subsectors.size()) + " subsectors");
  for (size_t i = 0; i < sub_uses.size(); i++)
    if (!model.nodes.empty() && sub_uses[i] != 1)
      fault("subsector " + std::to_string(i) + " is a child " + std::to_string(sub_uses[i]) +
            " times");
  // The last node is left out because nothing may name it. When each other node has exactly one
  // parent, later in the list, following parents upwards ends at that last node. Writing n + 1
  // keeps an empty list from wrapping, as size() - 1 would.
  for (size_t n = 0; n + 1 < node_uses.size(); n++)
    if (node_uses[n] != 1)
      fault("node " + std::to_string(n) + " is a child " + std::to_string(node_uses[n]) +
            " times");
  return faults;
}

namespace {

// Reads the ZNODES body; `wide_lines` for XGL2/XGL3, `fixed_lines` for XGL3.
bool DecodeZnodesBody(const LumpData &body, bool wide_lines, bool fixed_lines, NodeModel &model,
                      std::string &error) {
  Cursor in(body);
  uint32_t original = 0, first = 0;
  if (!ReadExtendedHead(in, model, original, first, error)) return false;
  uint32_t segs = in.U32();
  // Checked before the segs are read, because their ends are worked out from the subsectors'
  // ranges.
  if (segs != first) {
    error = std::to_string(segs) + " segs, but the subsectors hold " + std::to_string(first);
    return false;
  }
  auto vertex = [&](uint32_t n) {
    return n < original ? VertexRef{false, n} : VertexRef{true, n - original};
  };
  // Segs store no end vertex: start, partner, linedef and side take 4 + 4 + 4 + 1 bytes, or two
  // fewer with a 16-bit linedef.
  if (in.Holds(segs, wide_lines ? 13 : 11))
    for (uint32_t i = 0; i < segs; i++) {
      NodeSeg seg;
      seg.start = vertex(in.U32());
      seg.partner = OrNone(in.U32(), 0xFFFFFFFF);
      seg.linedef = wide_lines ? OrNone(in.U32(), 0xFFFFFFFF) : OrNone(in.U16(), 0xFFFF);
      seg.side = static_cast<int>(in.U8());
      model.segs.push_back(seg);
    }
  for (const NodeSubsector &sub : model.subsectors)
    for (uint32_t i = 0; i < sub.count && sub.first + i < model.segs.size(); i++) {
      // A seg ends where the next one of its subsector starts, and the last closes the loop: with
      // first 3 and count 4, seg 5 ends at the start of seg 6, and seg 6 at the start of seg 3.
      uint32_t next = i + 1 < sub.count ? sub.first + i + 1 : sub.first;
      if (next < model.segs.size()) model.segs[sub.first + i].end = model.segs[next].start;
    }
  uint32_t nodes = in.U32();
  if (in.Holds(nodes, fixed_lines ? 40 : 32))
    for (uint32_t i = 0; i < nodes; i++) {
      if (!fixed_lines) {
        model.nodes.push_back(ReadNode(in, true));
        continue;
      }
      NodeRecord node;
      int *line[] = {&node.x, &node.y, &node.dx, &node.dy};
      // XGL3 stores the partition line in 16.16 fixed point, and the cast drops the fraction
      // towards zero: -98304 becomes -1. Four 32-bit values in place of 16-bit ones make the node
      // 40 bytes instead of 32.
      for (int *value : line) *value = static_cast<int>(in.S32() / 65536.0);
      for (auto &box : node.bbox)
        for (int &edge : box) edge = in.S16();
      for (ChildRef &child : node.child) child = Child(in.U32(), true);
      model.nodes.push_back(node);
    }
  if (in.Failed() || in.Left() != 0) {
    error = in.Failed() ? "ZNODES ends early" : std::to_string(in.Left()) + " bytes follow ZNODES";
    return false;
  }
  return true;
}

}  // namespace

bool DecodeZnodes(const std::vector<NodeVertex> &map_vertices, const LumpData &znodes,
                  NodeModel &model, std::string &error) {
  model = NodeModel();
  // The vertices come from the caller and not from a VERTEXES lump; their number must match the
  // count at the start of the body.
  model.map_vertices = map_vertices;
  if (znodes.size() < 4) {
    error = "ZNODES holds no magic";
    return false;
  }
  std::string magic(znodes.begin(), znodes.begin() + 4);
  bool compressed = magic[0] == 'Z';
  std::string form = magic.substr(1);
  if ((magic[0] != 'X' && !compressed) || (form != "GLN" && form != "GL2" && form != "GL3")) {
    error = "ZNODES starts with " + magic;
    return false;
  }
  // The compressed magics share these values, so model.format does not tell ZGLN from XGLN.
  model.format = form == "GLN" ? NodeFormat::kXgln : form == "GL2" ? NodeFormat::kXgl2 : NodeFormat::kXgl3;
  if (compressed) {
    if (!Inflate(znodes.data() + 4, znodes.size() - 4, model.extended_body, error)) return false;
  } else {
    model.extended_body.assign(znodes.begin() + 4, znodes.end());
  }
  return DecodeZnodesBody(model.extended_body, form != "GLN", form == "GL3", model, error);
}
