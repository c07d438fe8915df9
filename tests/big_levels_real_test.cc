// Levels past the classic node limits, made of freedoom2's MAP12 (and
// MAP15) tiled side by side, built by the tarvik program and read back with
// the test's own node reader:
//   - the normal and the GL nodes are in the classic formats exactly when
//     every number fits them, else XNOD/ZNOD and GL v5;
//   - every number in them names a written record;
//   - sample points walked down both trees land in the sector the map puts
//     them in.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "doom_level_io.h"
#include "level_tiler.h"
#include "node_output_reader.h"
#include "node_point_check.h"
#include "real_wads.h"
#include "wad_fixture.h"

namespace {

constexpr int kSamples = 20000;

std::string Quote(const std::string &arg) {
  std::string quoted = "'";
  for (char c : arg) quoted += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs the tarvik program; returns its exit code, its messages in `log`.
int RunTarvik(const std::vector<std::string> &args, std::string &log) {
  std::string log_path = TempPath(".txt");
  std::string command = Quote(TARVIK_BINARY) + " -noprog";
  for (const std::string &arg : args) command += " " + Quote(arg);
  command += " >" + Quote(log_path) + " 2>&1";
  int status = std::system(command.c_str());
  std::ifstream in(log_path);
  log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Writes the tiled level to a temporary WAD; empty on failure.
std::string TiledWad(const std::vector<std::pair<std::string, int>> &parts) {
  std::map<std::string, DoomLevel> levels;  // freedoom2's, each read once
  std::vector<const DoomLevel *> copies;
  for (const auto &[name, count] : parts) {
    if (!levels.count(name)) {
      std::string error;
      if (!ReadDoomLevel(RealWadPath("freedoom2.wad"), name, levels[name], error)) {
        ADD_FAILURE() << error;
        return "";
      }
    }
    for (int n = 0; n < count; n++) copies.push_back(&levels[name]);
  }
  DoomLevel tiled;
  std::string error, path = TempPath(".wad");
  if (!TileLevels(copies, TileLimits(), tiled, error) ||
      !WriteDoomLevelWad(path, "MAP01", tiled, error)) {
    ADD_FAILURE() << error;
    return "";
  }
  return path;
}

// The lumps of MAP01 in a written WAD, and those under its GL_MAP01 label.
struct BuiltLevel {
  std::map<std::string, LumpData> lumps, gl;
};

BuiltLevel ReadBuiltLevel(const std::string &path) {
  BuiltLevel level;
  WadImage image = ReadWadFile(path);
  std::map<std::string, LumpData> *current = nullptr;
  for (const WadEntry &entry : image.entries) {
    if (entry.name == "MAP01")
      current = &level.lumps;
    else if (entry.name == "GL_MAP01")
      current = &level.gl;
    else if (current && !current->count(entry.name))
      (*current)[entry.name] = entry.data;
  }
  return level;
}

// Counts as the classic formats' fields must hold them.
struct Counts {
  size_t vertices, segs, subsectors, nodes;
  uint32_t highest_map_vertex;  // in the GL segs
};

Counts CountsOf(const NodeModel &model) {
  Counts counts{model.map_vertices.size() + model.added_vertices.size(), model.segs.size(),
                model.subsectors.size(), model.nodes.size(), 0};
  if (model.format == NodeFormat::kGlV2 || model.format == NodeFormat::kGlV5)
    counts.vertices = model.added_vertices.size();
  for (const NodeSeg &seg : model.segs)
    for (VertexRef ref : {seg.start, seg.end})
      if (!ref.added) counts.highest_map_vertex = std::max(counts.highest_map_vertex, ref.index);
  return counts;
}

// Classic normal nodes hold at most 65 535 vertices and segs (unsigned
// 16-bit numbers) and 32 767 subsectors and nodes (bit 15 of a child marks
// a subsector, and 0xFFFF reads as none).
bool FitsClassicNormal(const Counts &c) {
  return c.vertices <= 65535 && c.segs <= 65535 && c.subsectors <= 32767 && c.nodes <= 32767;
}

// GL v2 also marks a GL vertex with bit 15 of a seg's vertex number.
bool FitsGlV2(const Counts &c) {
  return c.vertices <= 32767 && c.highest_map_vertex <= 32767 && c.segs <= 65535 &&
         c.subsectors <= 32767 && c.nodes <= 32767;
}

// Checks every reference and, unless a format was forced, that the classic
// format was chosen exactly when the counts fit it; then samples points.
PointFigures CheckTree(const NodeModel &model, const MapGeometry &map, const SectorFinder &finder,
                       bool format_forced) {
  bool gl = model.format == NodeFormat::kGlV1 || model.format == NodeFormat::kGlV2 ||
            model.format == NodeFormat::kGlV5;
  const char *what = gl ? "GL_NODES" : "NODES";
  for (const std::string &fault : CheckNodeReferences(model, map.Sides()))
    ADD_FAILURE() << what << ": " << fault;
  Counts counts = CountsOf(model);
  std::printf("  %s: %s, %zu vertices, %zu segs, %zu subsectors, %zu nodes\n", what,
              NodeFormatName(model.format), counts.vertices, counts.segs, counts.subsectors,
              counts.nodes);
  if (!format_forced) {
    bool classic = gl ? model.format == NodeFormat::kGlV2 : model.format == NodeFormat::kClassic;
    EXPECT_EQ(classic, gl ? FitsGlV2(counts) : FitsClassicNormal(counts))
        << what << " in " << NodeFormatName(model.format);
  }
  return SamplePoints(model, map, finder, 0x7A4B1C, kSamples);
}

// Linedefs without a right side in a Doom-layout LINEDEFS lump.
int LinesWithoutRightSide(const LumpData &linedefs) {
  int count = 0;
  for (size_t at = 0; at + 14 <= linedefs.size(); at += 14)
    count += (linedefs[at + 10] | linedefs[at + 11] << 8) == 0xFFFF;
  return count;
}

struct Expected {
  NodeFormat normal, gl;
  long misrouted_normal, misrouted_gl;
};

struct BigCase {
  const char *name;
  std::vector<std::pair<std::string, int>> parts;
  std::vector<std::string> options;
  Expected expected;
};

void PrintTo(const BigCase &c, std::ostream *out) { *out << c.name; }

// Builds `input` with tarvik into a new temporary file named with `suffix`.
std::string Build(const std::string &input, std::vector<std::string> args,
                  const std::string &suffix = ".wad") {
  std::string output = TempPath(suffix), log;
  args.insert(args.end(), {input, "-o", output});
  EXPECT_EQ(RunTarvik(args, log), 0) << log;
  EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
  return output;
}

struct DecodedLevel {
  NodeModel normal, gl;
  MapGeometry map;
};

// Decodes the normal nodes of `level` and the GL nodes of `gl_level` (the
// same, or a GWA file's) against the map of `level`.
bool Decode(BuiltLevel &level, BuiltLevel &gl_level, DecodedLevel &out) {
  for (const char *name : {"VERTEXES", "LINEDEFS", "SIDEDEFS", "SEGS", "SSECTORS", "NODES"})
    if (!level.lumps.count(name)) ADD_FAILURE() << "no " << name;
  for (const char *name : {"GL_VERT", "GL_SEGS", "GL_SSECT", "GL_NODES"})
    if (!gl_level.gl.count(name)) ADD_FAILURE() << "no " << name;
  std::string error;
  bool decoded = DecodeNormalNodes(level.lumps["VERTEXES"], level.lumps["SEGS"],
                                   level.lumps["SSECTORS"], level.lumps["NODES"], out.normal,
                                   error) &&
                 DecodeGlNodes(level.lumps["VERTEXES"], gl_level.gl["GL_VERT"],
                               gl_level.gl["GL_SEGS"], gl_level.gl["GL_SSECT"],
                               gl_level.gl["GL_NODES"], out.gl, error);
  EXPECT_TRUE(decoded) << error;
  out.map = ReadMapGeometry(level.lumps["VERTEXES"], level.lumps["LINEDEFS"],
                            level.lumps["SIDEDEFS"]);
  return decoded;
}

class BigLevelsReal : public ::testing::TestWithParam<BigCase> {
 protected:
  void SetUp() override {
    REQUIRE_RECORDED_REAL_WAD(path, "freedoom2.wad");
    (void)path;
  }
};

TEST_P(BigLevelsReal, BuildInFormatsThatHoldThem) {
  const BigCase &c = GetParam();
  std::string input = TiledWad(c.parts);
  ASSERT_FALSE(input.empty());
  int sideless = LinesWithoutRightSide(ReadBuiltLevel(input).lumps["LINEDEFS"]);
  BuiltLevel level = ReadBuiltLevel(Build(input, c.options));
  EXPECT_EQ(LinesWithoutRightSide(level.lumps["LINEDEFS"]), sideless) << "sides were lost";
  DecodedLevel decoded;
  ASSERT_TRUE(Decode(level, level, decoded));
  SectorFinder finder(decoded.map);
  std::printf("%s: %zu linedefs\n", c.name, decoded.map.lines.size());

  bool forced = !c.options.empty();
  PointFigures n = CheckTree(decoded.normal, decoded.map, finder, forced);
  PointFigures g = CheckTree(decoded.gl, decoded.map, finder, forced);
  std::printf("  %ld of %ld points in sectors (%ld ambiguous); misrouted: NODES %ld, GL_NODES %ld\n",
              n.inside, n.sampled, n.ambiguous, n.misrouted, g.misrouted);
  EXPECT_EQ(std::string(NodeFormatName(decoded.normal.format)), NodeFormatName(c.expected.normal));
  EXPECT_EQ(std::string(NodeFormatName(decoded.gl.format)), NodeFormatName(c.expected.gl));
  EXPECT_EQ(n.misrouted, c.expected.misrouted_normal);
  EXPECT_EQ(g.misrouted, c.expected.misrouted_gl);
}

// Node lines are the lines the segs were divided by: no point is misrouted.
using F = NodeFormat;
INSTANTIATE_TEST_SUITE_P(
    Tiled, BigLevelsReal,
    ::testing::Values(
        BigCase{"MAP12x1", {{"MAP12", 1}}, {}, {F::kClassic, F::kGlV2, 0, 0}},
        BigCase{"MAP12x1_forced", {{"MAP12", 1}}, {"-xnod", "-v5"}, {F::kXnod, F::kGlV5, 0, 0}},
        BigCase{"MAP12x2", {{"MAP12", 2}}, {}, {F::kClassic, F::kGlV2, 0, 0}},
        BigCase{"MAP12x2_MAP15", {{"MAP12", 2}, {"MAP15", 1}}, {}, {F::kClassic, F::kGlV5, 0, 0}},
        BigCase{"MAP12x3", {{"MAP12", 3}}, {}, {F::kClassic, F::kGlV5, 0, 0}},
        BigCase{"MAP12x4", {{"MAP12", 4}}, {}, {F::kXnod, F::kGlV5, 0, 0}},
        BigCase{"MAP12x6", {{"MAP12", 6}}, {}, {F::kXnod, F::kGlV5, 0, 0}}),
    [](const ::testing::TestParamInfo<BigCase> &info) { return std::string(info.param.name); });

class BigLevelOutputsReal : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_RECORDED_REAL_WAD(path, "freedoom2.wad");
    (void)path;
  }
};

TEST_F(BigLevelOutputsReal, CompressedNodesInflateToTheExtendedOnes) {
  std::string input = TiledWad({{"MAP12", 4}});
  ASSERT_FALSE(input.empty());
  BuiltLevel plain = ReadBuiltLevel(Build(input, {}));
  BuiltLevel packed = ReadBuiltLevel(Build(input, {"-compress"}));
  DecodedLevel x, z;
  ASSERT_TRUE(Decode(plain, plain, x));
  ASSERT_TRUE(Decode(packed, packed, z));
  EXPECT_EQ(x.normal.format, NodeFormat::kXnod);
  EXPECT_EQ(z.normal.format, NodeFormat::kZnod);
  EXPECT_LT(packed.lumps["NODES"].size(), plain.lumps["NODES"].size() / 2);
  EXPECT_TRUE(x.normal.extended_body == z.normal.extended_body);
  EXPECT_TRUE(plain.gl == packed.gl) << "the GL nodes do not depend on -compress";
}

// One big level's nodes are scored on several threads: the bytes must be
// those of the search in turn. Several big levels in one WAD also run on
// the level workers.
TEST_F(BigLevelOutputsReal, EveryThreadCountGivesTheSameBytes) {
  std::string input = TiledWad({{"MAP12", 4}});
  ASSERT_FALSE(input.empty());
  const Bytes one = ReadFileBytes(Build(input, {"-threads", "1"}));
  ASSERT_FALSE(one.empty());
  for (const char *threads : {"2", "3", "8"})
    EXPECT_TRUE(ReadFileBytes(Build(input, {"-threads", threads})) == one) << threads;
}

// A GWA file beside a WAD that has normal nodes only: its GL vertex numbers
// name the WAD's vertices.
TEST_F(BigLevelOutputsReal, GwaFilesHoldVersion5GlNodes) {
  std::string input = TiledWad({{"MAP12", 4}});
  ASSERT_FALSE(input.empty());
  std::string wad = Build(input, {"-nogl"});
  std::string gwa = Build(wad, {}, ".gwa");  // an output named *.gwa is a GWA file
  BuiltLevel level = ReadBuiltLevel(wad), gl_level = ReadBuiltLevel(gwa);
  EXPECT_TRUE(level.gl.empty()) << "-nogl wrote GL lumps";
  EXPECT_TRUE(gl_level.lumps.empty()) << "the GWA file holds map lumps";
  DecodedLevel decoded;
  ASSERT_TRUE(Decode(level, gl_level, decoded));
  SectorFinder finder(decoded.map);
  PointFigures g = CheckTree(decoded.gl, decoded.map, finder, false);
  std::printf("  GWA: %ld of %ld points in sectors; misrouted: %ld\n", g.inside, g.sampled,
              g.misrouted);
  EXPECT_EQ(decoded.gl.format, NodeFormat::kGlV5);
  EXPECT_EQ(g.misrouted, 0);
}

}  // namespace
