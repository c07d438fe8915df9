// Writes a nested-ring level to a PWAD, for benchmarks and by hand:
//
//   ring_level out.wad [rings [sides]]
#include <cstdio>
#include <cstdlib>

#include "ring_level.h"

int main(int argc, char **argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: %s out.wad [rings [sides]]\n", argv[0]);
    return 2;
  }
  RingShape shape;
  if (argc > 2) shape.rings = std::atoi(argv[2]);
  if (argc > 3) shape.sides = std::atoi(argv[3]);
  if (shape.rings < 1 || shape.sides < 3 ||
      shape.outer_radius - (shape.rings - 1) * shape.radius_step <= 0) {
    std::fprintf(stderr, "rings must be 1 to %d and sides at least 3\n",
                 (shape.outer_radius - 1) / shape.radius_step + 1);
    return 2;
  }
  if (!WriteRingLevel(argv[1], shape)) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
