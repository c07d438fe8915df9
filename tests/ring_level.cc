/*
 * Builds a Doom-format level of nested rings in memory and can write it to disk. One pass from the
 * outermost ring inward appends each record to its lump's byte buffer, and the finished buffers
 * are then joined into a WAD. Records refer to each other by position, so the order of appending
 * is the numbering: ring r owns sector r and the vertices from r * sides on.
 */
#include "ring_level.h"

#include <cmath>
#include <fstream>
#include <utility>

#include "wad_assembler.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first; a negative value goes out in two's complement, so -512 becomes 00 FE. Bits above
// the sixteenth are dropped.
void Put16(Bytes &out, int value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// Always eight bytes: short names are padded with zeros, longer ones cut.
void PutName(Bytes &out, const std::string &name) {
  for (size_t i = 0; i < 8; i++) out.push_back(i < name.size() ? name[i] : 0);
}

void PutSidedef(Bytes &out, int sector, const std::string &upper, const std::string &lower,
                const std::string &middle) {
  Put16(out, 0);
  Put16(out, 0);
  PutName(out, upper);
  PutName(out, lower);
  PutName(out, middle);
  Put16(out, sector);
}

void PutLinedef(Bytes &out, int start, int end, int flags, int right, int left) {
  Put16(out, start);
  Put16(out, end);
  Put16(out, flags);
  Put16(out, 0);  // special
  Put16(out, 0);  // tag
  Put16(out, right);
  Put16(out, left < 0 ? 0xFFFF : left);
}

}  // namespace

std::vector<uint8_t> RingLevelWad(const RingShape &shape) {
  constexpr double kPi = 3.14159265358979323846;
  Bytes things, linedefs, sidedefs, vertexes, sectors;

  Put16(things, 0);  // player 1 start in the middle, facing east
  Put16(things, 0);
  Put16(things, 0);
  Put16(things, 1);
  Put16(things, 7);

  int sidedef_count = 0;
  for (int ring = 0; ring < shape.rings; ring++) {
    // The default shape's last ring, 123, has radius 512 - 492 = 20. At radius 0 a ring would
    // collapse to a point.
    const double radius = shape.outer_radius - ring * shape.radius_step;
    const int first_vertex = ring * shape.sides;
    for (int k = 0; k < shape.sides; k++) {
      // Clockwise, so the ring's own sector, inside it, lies on the right.
      const double angle = -2 * kPi * k / shape.sides;
      Put16(vertexes, static_cast<int>(std::lround(radius * std::cos(angle))));
      Put16(vertexes, static_cast<int>(std::lround(radius * std::sin(angle))));
    }
    const int floor = 8 * ring;
    Put16(sectors, floor);
    Put16(sectors, floor + 128 + 4 * ring);  // the ceiling rises faster: a dome
    PutName(sectors, "FLOOR4_8");
    PutName(sectors, "CEIL3_5");
    Put16(sectors, 160);
    Put16(sectors, 0);
    Put16(sectors, 0);
    for (int k = 0; k < shape.sides; k++) {
      const int start = first_vertex + k;
      const int end = first_vertex + (k + 1) % shape.sides;
      if (ring == 0) {
        PutSidedef(sidedefs, ring, "-", "-", "STARTAN3");
        PutLinedef(linedefs, start, end, 1, sidedef_count++, -1);
      } else {
        // Right side first, then left, to match the two numbers given to the linedef: 40 and 41
        // for ring 1's first line when there are 40 sides.
        PutSidedef(sidedefs, ring, "-", "-", "-");
        PutSidedef(sidedefs, ring - 1, "STARTAN3", "STEP1", "-");
        PutLinedef(linedefs, start, end, 4, sidedef_count, sidedef_count + 1);
        sidedef_count += 2;
      }
    }
  }
  // The empty lump named after the level marks its start, so the map lumps must follow it.
  return AssembleWad({{shape.level, {}},
                      {"THINGS", things},
                      {"LINEDEFS", linedefs},
                      {"SIDEDEFS", sidedefs},
                      {"VERTEXES", vertexes},
                      {"SECTORS", sectors}});
}

bool WriteRingLevel(const std::string &path, const RingShape &shape) {
  const Bytes wad = RingLevelWad(shape);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(wad.data()), static_cast<std::streamsize>(wad.size()));
  return static_cast<bool>(out);
}
