// The GL output check passes a sound build and names what is wrong in one
// whose GL lumps were damaged after writing.
#include "gl_output_check.h"

#include <gtest/gtest.h>

#include <string>

#include <tarvik/tarvik.h>
#include "test_host.h"
#include "wad_fixture.h"

namespace {

// A room divided by a two-sided wall into two sectors: two GL subsectors
// under one node.
std::vector<FixtureLump> DividedRoom() {
  return {{"MAP01", {}},
          {"THINGS", {}},
          {"LINEDEFS", Records({LinedefRecord(0, 1, 0), LinedefRecord(1, 2, 1),
                                LinedefRecord(2, 3, 2), LinedefRecord(3, 4, 3),
                                LinedefRecord(4, 5, 4), LinedefRecord(5, 0, 5),
                                LinedefRecord(2, 5, 6, 7, 4)})},
          {"SIDEDEFS", Records({SidedefRecord(0), SidedefRecord(0), SidedefRecord(1),
                                SidedefRecord(1), SidedefRecord(1), SidedefRecord(0),
                                SidedefRecord(0), SidedefRecord(1)})},
          {"VERTEXES", Records({VertexRecord(0, 0), VertexRecord(0, 256), VertexRecord(128, 256),
                                VertexRecord(256, 256), VertexRecord(256, 0),
                                VertexRecord(128, 0)})},
          {"SECTORS", Records({SectorRecord(0, 128), SectorRecord(0, 128)})}};
}

struct GLOutputCheckTest : ::testing::Test {
  TestHost host;
  Bytes input, output;

  void SetUp() override {
    host.info.input_path = WriteTempWad(DividedRoom());
    host.info.output_path = TempPath();
    ASSERT_EQ(RunBuild(host.info, host.funcs, host.comms), BuildSucceeded)
        << host.comms.error_text;
    input = ReadFileBytes(host.info.input_path);
    output = ReadFileBytes(host.info.output_path);
  }

  // The byte at `offset` within the lump named `lump` of the output.
  uint8_t &Byte(const std::string &lump, size_t offset) {
    const WadImage image = ReadWadFile(host.info.output_path);
    const WadEntry *entry = FindEntry(image, lump);
    EXPECT_TRUE(entry && offset < entry->data.size()) << lump;
    // Without the lump, at() throws and the test fails there.
    return output.at(entry ? static_cast<size_t>(entry->start) + offset : output.size());
  }
};

TEST_F(GLOutputCheckTest, PassesASoundBuildAndNamesEachDamage) {
  ASSERT_EQ(CheckGLOutput(input, output, false), "");
  struct Damage {
    const char *lump;
    size_t offset;
    uint8_t value;
    const char *fault;
  };
  const Damage damages[] = {
      {"GL_SEGS", 1, 0x7F, "GL seg 0 names a missing vertex"},     // start vertex 0x7Fxx
      {"GL_SEGS", 5, 0x7F, "GL seg 0 names a missing linedef"},    // linedef 0x7Fxx
      {"GL_SSECT", 0, 0, "GL subsector 0 does not follow the one before"},  // no segs
      {"GL_NODES", 25, 0x7F, "GL node 0 has a bad child"},          // right child 0x7Fxx
  };
  const Bytes sound = output;
  for (const Damage &d : damages) {
    SCOPED_TRACE(d.fault);
    output = sound;
    Byte(d.lump, d.offset) = d.value;
    EXPECT_EQ(CheckGLOutput(input, output, false), d.fault);
  }
}

}  // namespace
