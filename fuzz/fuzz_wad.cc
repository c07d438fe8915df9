// Fuzz target: arbitrary bytes as a WAD file, through the whole build.
#include <cstddef>
#include <cstdint>

#include "fuzz_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  RunWadBytes(data, size, {});
  return 0;
}
