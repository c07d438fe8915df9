// Shared by the fuzz targets: runs one whole build on WAD bytes through a
// host whose report_fatal returns, so that a fatal error ends the run cleanly
// (RunBuild returns) and only real faults stop the fuzzer.
#ifndef TARVIK_FUZZ_FUZZ_RUN_H
#define TARVIK_FUZZ_FUZZ_RUN_H

#include <cstddef>
#include <cstdint>

#include <functional>
#include <string>
#include <vector>

// Looks at the output file of a successful build; aborts on a fault.
using OutputCheck = std::function<void(const std::vector<uint8_t> &output)>;

// Writes the bytes to a private temporary file and builds it, with the
// command-line options given (file names excluded), into a private temporary
// output (a .gwa one with -forcegwa); then removes the output and checks that
// the run left no level state and no file behind. Returns RunBuild's result,
// or the options' refusal. A check, when given, sees the output of every
// successful build.
int RunWadBytes(const uint8_t *data, size_t size, const std::vector<std::string> &options,
                const OutputCheck &check = nullptr);

#endif
