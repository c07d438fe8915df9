// The reader on a small level written by hand in every format: a 64×64
// room cut in two by a vertical partition at x = 32.
#include "node_output_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>

#include "node_point_check.h"

namespace {

// Writes the low `bytes` bytes of the value, least significant first, and drops the rest. So
// 0xFFFFFFFF becomes 0xFFFF in a two-byte field, which Gl() relies on for a seg without a partner.
void Put(LumpData &out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; i++) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The range stops after four characters, so the string's closing NUL stays out of the lump.
LumpData Magic(const char *text) { return LumpData(text, text + 4); }

// The room: map vertices 0..3 clockwise, split vertices A = (32,64) and
// B = (32,0). Subsector 0 is the left half, subsector 1 the right half.
const int kMapVertices[4][2] = {{0, 0}, {0, 64}, {64, 64}, {64, 0}};
const int kSplitVertices[2][2] = {{32, 64}, {32, 0}};
constexpr int A = 4, B = 5;  // split vertices after the map's
// Vertex numbers 4 and 5 reach into kSplitVertices; a linedef or partner of -1 stands for none. A
// seg's place in its array is its seg number, so reordering kGlSegs also means changing the
// partners 7 and 2.
struct Seg {
  int start, end, linedef, side, partner;
};
// Normal segs: walls only.
const Seg kSegs[] = {{0, 1, 0, 0, -1}, {1, A, 1, 0, -1}, {B, 0, 3, 0, -1},
                     {A, 2, 1, 0, -1}, {2, 3, 2, 0, -1}, {3, B, 3, 0, -1}};
// GL segs: each half closed by a miniseg along the partition.
const Seg kGlSegs[] = {{0, 1, 0, 0, -1}, {1, A, 1, 0, -1}, {A, B, -1, 0, 7}, {B, 0, 3, 0, -1},
                       {A, 2, 1, 0, -1}, {2, 3, 2, 0, -1}, {3, B, 3, 0, -1}, {B, A, -1, 0, 2}};

LumpData Vertexes() {
  LumpData out;
  for (const auto &v : kMapVertices) {
    Put(out, v[0] & 0xFFFF, 2);
    Put(out, v[1] & 0xFFFF, 2);
  }
  return out;
}

void PutNode(LumpData &out, bool wide, int right, int left) {
  for (int v : {32, 0, 0, 64}) Put(out, v, 2);                     // partition upwards
  // Each box is top, bottom, left, right. The right child spans x 32 to 64 and the left child x 0
  // to 32, so the last number is the 32 that ExpectTheRoom looks up as bbox[1][3].
  for (int v : {64, 0, 32, 64, 64, 0, 0, 32}) Put(out, v, 2);       // boxes
  // The top bit marks a child as a subsector instead of a node: right = 1 is written as 0x8001 in
  // two bytes or 0x80000001 in four. Only the children change width with `wide`.
  Put(out, (wide ? 0x80000000u : 0x8000u) | right, wide ? 4 : 2);  // both subsectors
  Put(out, (wide ? 0x80000000u : 0x8000u) | left, wide ? 4 : 2);
}

// The body is built without its magic, so that the same bytes can follow XNOD as they are or ZNOD
// once compressed. Each list comes right after its own count, so a wrong count shifts everything
// behind it.
LumpData XnodBody() {
  LumpData out;
  Put(out, 4, 4);
  Put(out, 2, 4);
  for (const auto &v : kSplitVertices) {
    // Split vertices are 16.16 fixed point: 32 is stored as 32 << 16 = 0x200000.
    Put(out, uint32_t(v[0]) << 16, 4);
    Put(out, uint32_t(v[1]) << 16, 4);
  }
  Put(out, 2, 4);
  // Subsectors are stored as seg counts alone. The first seg follows from the counts before it, so
  // the second subsector starts at seg 3.
  Put(out, 3, 4);
  Put(out, 3, 4);
  Put(out, 6, 4);
  for (const Seg &s : kSegs) {
    Put(out, s.start, 4);
    Put(out, s.end, 4);
    Put(out, s.linedef, 2);
    Put(out, s.side, 1);
  }
  Put(out, 1, 4);
  PutNode(out, true, 1, 0);
  return out;
}

LumpData Compressed(const LumpData &body) {
  // compressBound gives the worst-case size, and compress2 then lowers `size` to the bytes it
  // wrote. Without the resize, the unused tail would follow the stream in the lump.
  uLongf size = compressBound(body.size());
  LumpData out(size);
  compress2(out.data(), &size, body.data(), body.size(), 9);
  out.resize(size);
  return out;
}

struct GlLumps {
  LumpData vert, segs, ssect, nodes;
};

// version 2 or 5 GL nodes of the room.
GlLumps Gl(int version) {
  bool v5 = version == 5;
  GlLumps gl;
  gl.vert = Magic(v5 ? "gNd5" : "gNd2");
  for (const auto &v : kSplitVertices) {
    Put(gl.vert, uint32_t(v[0]) << 16, 4);
    Put(gl.vert, uint32_t(v[1]) << 16, 4);
  }
  uint64_t flag = v5 ? 0x80000000u : 0x8000u;
  int wide = v5 ? 4 : 2;
  // GL vertices are numbered from 0 in their own list and told from map vertices by the top bit: B
  // = 5 becomes 0x8001 in version 2 and 0x80000001 in version 5.
  auto vertex = [&](int v) { return v >= 4 ? flag | (v - 4) : uint64_t(v); };
  for (const Seg &s : kGlSegs) {
    Put(gl.segs, vertex(s.start), wide);
    Put(gl.segs, vertex(s.end), wide);
    // The linedef field keeps two bytes in both versions, so a miniseg's -1 becomes 0xFFFF.
    Put(gl.segs, s.linedef & 0xFFFF, 2);
    Put(gl.segs, s.side, 2);
    Put(gl.segs, s.partner < 0 ? 0xFFFFFFFFu : uint32_t(s.partner), wide);
  }
  for (int first : {0, 4}) {
    Put(gl.ssect, 4, wide);
    Put(gl.ssect, first, wide);
  }
  PutNode(gl.nodes, v5, 1, 0);
  return gl;
}

struct ClassicLumps {
  LumpData vertexes, segs, ssectors, nodes;
};

ClassicLumps Classic() {
  ClassicLumps c;
  c.vertexes = Vertexes();
  // Classic nodes have no list of added vertices. The split ones go at the end of VERTEXES, where
  // the numbers 4 and 5 index them directly.
  for (const auto &v : kSplitVertices) {
    Put(c.vertexes, v[0], 2);
    Put(c.vertexes, v[1], 2);
  }
  // The two zeros are the seg's angle and offset, which ExpectTheRoom does not compare.
  for (const Seg &s : kSegs)
    for (int v : {s.start, s.end, 0, s.linedef, s.side, 0}) Put(c.segs, v, 2);
  for (int v : {3, 0, 3, 3}) Put(c.ssectors, v, 2);
  PutNode(c.nodes, false, 1, 0);
  return c;
}

// Every wall has a right side only, which is what makes side 1 a fault in the bad-reference test.
const LinedefSides kSides = {{true, false}, {true, false}, {true, false}, {true, false}};

NodeVertex Coordinates(const NodeModel &model, VertexRef ref) { return model.Vertex(ref); }

// What every format must decode to, compared by coordinates so that
// classic (split vertices in VERTEXES) and extended numbering agree.
void ExpectTheRoom(const NodeModel &model, const Seg *segs, size_t count) {
  // The size checks come before the indexing that depends on them. A failed ASSERT leaves this
  // function, not the test that called it.
  ASSERT_EQ(model.segs.size(), count);
  for (size_t i = 0; i < count; i++) {
    auto at = [](int v) { return v < 4 ? kMapVertices[v] : kSplitVertices[v - 4]; };
    NodeVertex start = Coordinates(model, model.segs[i].start);
    NodeVertex end = Coordinates(model, model.segs[i].end);
    // Exact comparison works because these whole numbers convert to double without rounding, from
    // 16-bit integers and from 16.16 alike.
    EXPECT_EQ(start.x, at(segs[i].start)[0]) << "seg " << i;
    EXPECT_EQ(start.y, at(segs[i].start)[1]) << "seg " << i;
    EXPECT_EQ(end.x, at(segs[i].end)[0]) << "seg " << i;
    EXPECT_EQ(end.y, at(segs[i].end)[1]) << "seg " << i;
    EXPECT_EQ(model.segs[i].linedef, segs[i].linedef < 0 ? kNoRecord : uint32_t(segs[i].linedef));
    EXPECT_EQ(model.segs[i].partner, segs[i].partner < 0 ? kNoRecord : uint32_t(segs[i].partner));
  }
  ASSERT_EQ(model.subsectors.size(), 2u);
  // Both seg lists are split evenly between the halves: the second starts at seg 3 of 6, or at seg
  // 4 of 8.
  EXPECT_EQ(model.subsectors[1].first, count / 2);
  ASSERT_EQ(model.nodes.size(), 1u);
  const NodeRecord &node = model.nodes[0];
  EXPECT_EQ(node.x, 32);
  EXPECT_EQ(node.dy, 64);
  EXPECT_EQ(node.bbox[1][3], 32);
  EXPECT_TRUE(node.child[0].subsector);
  EXPECT_EQ(node.child[0].index, 1u);
  EXPECT_EQ(node.child[1].index, 0u);
  EXPECT_EQ(CheckNodeReferences(model, kSides), std::vector<std::string>{});
}

TEST(NodeOutputReader, DecodesEveryFormatToTheSameRoom) {
  // One model serves all the decodes in turn, so the size checks also catch a decoder that appends
  // to old records: six segs after the classic six would make 12.
  NodeModel model;
  std::string error;
  ClassicLumps c = Classic();
  ASSERT_TRUE(DecodeNormalNodes(c.vertexes, c.segs, c.ssectors, c.nodes, model, error)) << error;
  EXPECT_EQ(model.format, NodeFormat::kClassic);
  ExpectTheRoom(model, kSegs, 6);

  LumpData xnod = Magic("XNOD"), znod = Magic("ZNOD"), body = XnodBody();
  xnod.insert(xnod.end(), body.begin(), body.end());
  LumpData packed = Compressed(body);
  znod.insert(znod.end(), packed.begin(), packed.end());
  for (const LumpData *nodes : {&xnod, &znod}) {
    ASSERT_TRUE(DecodeNormalNodes(Vertexes(), {}, {}, *nodes, model, error)) << error;
    EXPECT_EQ(model.format, nodes == &xnod ? NodeFormat::kXnod : NodeFormat::kZnod);
    EXPECT_EQ(model.extended_body, body);
    // Seg 2 starts at B, number 5, which lies past the four map vertices and so becomes added
    // vertex 1.
    EXPECT_TRUE(model.segs[2].start.added) << "split vertices follow the map's";
    ExpectTheRoom(model, kSegs, 6);
  }

  for (int version : {2, 5}) {
    GlLumps gl = Gl(version);
    ASSERT_TRUE(DecodeGlNodes(Vertexes(), gl.vert, gl.segs, gl.ssect, gl.nodes, model, error))
        << error;
    EXPECT_EQ(model.format, version == 5 ? NodeFormat::kGlV5 : NodeFormat::kGlV2);
    // A version 5 seg takes 4 + 4 + 2 + 2 + 4 = 16 bytes, a version 2 seg five fields of 2.
    EXPECT_EQ(gl.segs.size(), version == 5 ? 8 * 16u : 8 * 10u);
    ExpectTheRoom(model, kGlSegs, 8);
  }
}

TEST(NodeOutputReader, RefusesLumpsItCannotDecode) {
  LumpData xnod = Magic("XNOD"), body = XnodBody();
  xnod.insert(xnod.end(), body.begin(), body.end());
  LumpData truncated(xnod.begin(), xnod.end() - 1), padded = xnod;
  padded.push_back(0);
  LumpData more_vertices = Vertexes();
  // Four more bytes make a fifth vertex, while the XNOD body still states four.
  Put(more_vertices, 0, 4);
  LumpData broken_stream = Magic("ZNOD");
  LumpData packed = Compressed(body);
  // A zlib stream ends in a four-byte checksum. Cutting three bytes leaves the deflate data whole
  // but the stream without its end.
  broken_stream.insert(broken_stream.end(), packed.begin(), packed.end() - 3);
  LumpData huge_count = Magic("XNOD");
  Put(huge_count, 4, 4);
  // The count promises nearly 16 GiB of 8-byte vertices with no data behind it, so it has to be
  // compared with the bytes left before it is used as a size.
  Put(huge_count, 0x7FFFFFFF, 4);
  GlLumps v5 = Gl(5);
  LumpData short_segs(v5.segs.begin(), v5.segs.end() - 1);
  LumpData v3 = Magic("gNd3");
  struct Case {
    const char *what;
    std::function<bool(NodeModel &, std::string &)> decode;
  };
  const Case cases[] = {
      {"truncated XNOD", [&](NodeModel &m, std::string &e) {
         return DecodeNormalNodes(Vertexes(), {}, {}, truncated, m, e); }},
      {"bytes after XNOD", [&](NodeModel &m, std::string &e) {
         return DecodeNormalNodes(Vertexes(), {}, {}, padded, m, e); }},
      {"orgVerts not the VERTEXES count", [&](NodeModel &m, std::string &e) {
         return DecodeNormalNodes(more_vertices, {}, {}, xnod, m, e); }},
      {"SEGS beside XNOD", [&](NodeModel &m, std::string &e) {
         return DecodeNormalNodes(Vertexes(), Classic().segs, {}, xnod, m, e); }},
      {"broken zlib stream", [&](NodeModel &m, std::string &e) {
         return DecodeNormalNodes(Vertexes(), {}, {}, broken_stream, m, e); }},
      {"a count past the data", [&](NodeModel &m, std::string &e) {
         return DecodeNormalNodes(Vertexes(), {}, {}, huge_count, m, e); }},
      {"GL_SEGS not whole records", [&](NodeModel &m, std::string &e) {
         return DecodeGlNodes(Vertexes(), v5.vert, short_segs, v5.ssect, v5.nodes, m, e); }},
      {"unknown GL version", [&](NodeModel &m, std::string &e) {
         return DecodeGlNodes(Vertexes(), v3, v5.segs, v5.ssect, v5.nodes, m, e); }},
  };
  for (const Case &c : cases) {
    // A fresh model and error for each case keep a message from an earlier refusal from satisfying
    // the check below.
    NodeModel model;
    std::string error;
    EXPECT_FALSE(c.decode(model, error)) << c.what;
    EXPECT_NE(error, "") << c.what;
  }
}

TEST(NodeOutputReader, FindsEveryKindOfBadReference) {
  NodeModel sound;
  std::string error;
  GlLumps gl = Gl(5);
  ASSERT_TRUE(DecodeGlNodes(Vertexes(), gl.vert, gl.segs, gl.ssect, gl.nodes, sound, error));
  // `fault` is a piece of the expected message, and `spoil` damages one thing in a copy of the
  // sound model.
  struct Case {
    const char *fault;
    std::function<void(NodeModel &)> spoil;
  };
  // Out-of-range cases use the first number past the end, such as added vertex 2 of 0..1 or seg 8
  // of 0..7, to catch a bound that is off by one. In the last case the copied node becomes the
  // root, and nothing points to node 0 any more.
  const Case cases[] = {
      {"missing vertex", [](NodeModel &m) { m.segs[0].end = {true, 2}; }},
      {"missing vertex", [](NodeModel &m) { m.segs[0].end = {false, 4}; }},
      {"missing linedef", [](NodeModel &m) { m.segs[1].linedef = 4; }},
      {"lacks", [](NodeModel &m) { m.segs[1].side = 1; }},
      {"side 2", [](NodeModel &m) { m.segs[1].side = 2; }},
      {"missing partner", [](NodeModel &m) { m.segs[2].partner = 8; }},
      {"point back", [](NodeModel &m) { m.segs[7].partner = 3; }},
      {"other vertices", [](NodeModel &m) { m.segs[7].start = {false, 2}; }},
      {"starts at seg", [](NodeModel &m) { m.subsectors[1].first = 3; }},
      {"cover", [](NodeModel &m) { m.subsectors[1].count = 3; }},
      {"no segs", [](NodeModel &m) { m.subsectors[1] = {0, 4}; }},
      {"missing subsector", [](NodeModel &m) { m.nodes[0].child[0].index = 2; }},
      {"is a child 2 times", [](NodeModel &m) { m.nodes[0].child[0].index = 0; }},
      {"not an earlier one", [](NodeModel &m) { m.nodes[0].child[0] = {false, 0}; }},
      {"node 0 is a child 0 times", [](NodeModel &m) { m.nodes.push_back(m.nodes[0]); }},
  };
  for (const Case &c : cases) {
    NodeModel model = sound;
    c.spoil(model);
    std::vector<std::string> faults = CheckNodeReferences(model, kSides);
    // One change can upset several rules at once, so the expected message may stand anywhere among
    // the faults.
    std::string all;
    for (const std::string &f : faults) all += f + "; ";
    EXPECT_NE(all.find(c.fault), std::string::npos) << c.fault << " not among: " << all;
  }
  // A miniseg is a fault in normal nodes.
  sound.format = NodeFormat::kXnod;
  // With the partners cleared, the missing linedefs are the only faults left, one for each of the
  // two minisegs.
  sound.segs[2].partner = sound.segs[7].partner = kNoRecord;
  ASSERT_EQ(CheckNodeReferences(sound, kSides).size(), 2u);
  EXPECT_NE(CheckNodeReferences(sound, kSides)[0].find("no linedef"), std::string::npos);
}

// The room as map lumps: four one-sided lines of sector 0.
MapGeometry RoomGeometry() {
  LumpData linedefs, sidedefs;
  // Line i runs from vertex i to the next, the last back to vertex 0, with sidedef i on its right.
  // The left sidedef 0xFFFF lies past the four sidedefs, so ReadMapGeometry gives that side sector
  // -1.
  for (int i = 0; i < 4; i++)
    for (int v : {i, (i + 1) % 4, 1, 0, 0, i, 0xFFFF}) Put(linedefs, v, 2);
  for (int i = 0; i < 4; i++) {
    for (int b = 0; b < 28; b++) sidedefs.push_back(0);
    Put(sidedefs, 0, 2);
  }
  return ReadMapGeometry(Vertexes(), linedefs, sidedefs);
}

TEST(NodePointCheck, RoutesPointsLikeTheRaysDo) {
  MapGeometry map = RoomGeometry();
  EXPECT_EQ(map.Sides(), kSides);
  SectorFinder finder(map);
  EXPECT_EQ(finder.SectorAt({16, 40}), 0);
  // East, north and south rays from here cross nothing, and the west ray meets the wall x = 64
  // from its left side, so all four give -1.
  EXPECT_EQ(finder.SectorAt({80, 40}), -1);

  NodeModel model;
  std::string error;
  ClassicLumps c = Classic();
  ASSERT_TRUE(DecodeNormalNodes(c.vertexes, c.segs, c.ssectors, c.nodes, model, error));
  EXPECT_EQ(WalkToSubsector(model, {16, 40}), 0);
  EXPECT_EQ(WalkToSubsector(model, {48, 40}), 1);
  EXPECT_EQ(WalkToSubsector(model, {32, 40}), 0) << "on the line counts as left";
  EXPECT_EQ(SubsectorSector(model, map, 1), 0);

  PointFigures figures = SamplePoints(model, map, finder, 1, 500);
  EXPECT_EQ(figures.sampled, 500);
  EXPECT_GT(figures.inside, 400);  // the box is the room, less its edges
  EXPECT_EQ(figures.misrouted, 0);

  // A subsector that claims another sector is found out.
  model.segs[3].side = 1;  // the left side, sector -1
  figures = SamplePoints(model, map, finder, 1, 500);
  // Seg 3 is the first seg of subsector 1, so it alone decides that half's sector. About half of
  // the points fall there, and the bounds of a quarter and three quarters leave room for chance.
  EXPECT_GT(figures.misrouted, figures.inside / 4);
  EXPECT_LT(figures.misrouted, figures.inside * 3 / 4);
}

}  // namespace
